// Passwords the system once had built in are settings whose defaults are the
// built-in values. They live in a credentials file beside the program (mode
// 0600), never in the settings file, which the log shipping uploads.
#pragma once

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

// The stored value, or the built-in default of the key.
std::string GetCredential(std::string_view key);

// Stores a value; the file is created with mode 0600. False on failure.
bool SetCredential(std::string_view key, std::string_view value);

}  // namespace varnel
