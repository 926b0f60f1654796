// Passwords the system once had built in are settings whose defaults are the
// built-in values. They live in a credentials file beside the program, never
// in the settings file, which the log shipping uploads. The file is for the
// accounts that run the programs: its owner (root or varnel where installed)
// and the group varnel read it, nobody else (mode 0640 at most).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace varnel {

// Keys of section "Credentials".
inline constexpr std::string_view kAccessDatabasePassword = "AccessDatabasePassword";
inline constexpr std::string_view kInStorePassword = "InStorePassword";
inline constexpr std::string_view kNinsyoPassword = "NinsyoPassword";
inline constexpr std::string_view kVerUpPassword = "VerUpPassword";

// Program folder + "/credentials.ini".
std::string CredentialsFile();

// The stored value, or the built-in default of the key when the file or the
// key is missing. A file that is there but cannot be read raises error 70
// naming it and why: the built-in values never stand in for it. A file that
// others may read (or that more than its owner may change) is used, and a
// warning says so, once per process.
std::string GetCredential(std::string_view key);

// Stores a value. The file is created with mode 0600, or 0640 where the
// program folder is shared by its group. False on failure.
bool SetCredential(std::string_view key, std::string_view value);

// Where the warning goes: err.log once the logger is linked (it sets this),
// standard error without one.
void SetCredentialsWarning(std::function<void(const std::string& text)> warn);

}  // namespace varnel
