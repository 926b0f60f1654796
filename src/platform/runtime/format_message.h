// Message texts of system error codes, as FormatMessage gives them from the
// system's message table on a Japanese Windows (line breaks dropped).
#pragma once

#include <string>

namespace varnel::platform {

// The user's default language (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)).
inline constexpr unsigned long kLangUserDefault = 0x0400;

// The text of a system error code in UTF-8, or "" when the system table holds
// none (as for the Internet error codes 12000 and up). Only the user's
// default language is known; any other language id gives "".
std::string FormatSystemMessage(unsigned long code, unsigned long language_id = kLangUserDefault);

}  // namespace varnel::platform
