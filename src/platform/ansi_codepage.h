// Text in memory is UTF-8; files and wire names that the family's Windows
// peers read are in the ANSI code page (CP932 unless VARNEL_CODEPAGE says
// otherwise).
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The iconv name of the ANSI code page in force.
std::string AnsiCodePage();

// UTF-8 to the ANSI code page; characters it cannot hold become "?".
std::string ToAnsi(std::string_view utf8);

// The ANSI code page to UTF-8; bytes that form no character become "?".
std::string FromAnsi(std::string_view ansi);

}  // namespace varnel::platform
