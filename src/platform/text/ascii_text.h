// Text helpers written once for every module: Windows compares names without
// regard to ASCII case, blanks are spaces and tabs, and a C string ends at its
// first NUL.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string ToLowerAscii(std::string_view text);

// The text without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text);

// The text up to its first NUL, as a reader of C strings sees it.
std::string_view UpToNul(std::string_view text);

}  // namespace varnel::platform
