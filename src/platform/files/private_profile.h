// Our reader and writer of the private-profile (INI) layout, with the
// semantics of the Windows functions it replaces. Files are in the ANSI code
// page; section and key names match without regard to case and to the blanks
// around them. Lines end in CR LF, LF or CR alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/group_share.h"

namespace varnel::platform {

// Whole number of the key ("0x" starts a hexadecimal one), or `default_value`
// when the file, section or key is missing or the value is empty.
std::int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                                  std::int32_t default_value, std::string_view file);

// Text of the key (trimmed, quotes removed, at most 255 bytes of the file's
// code page, never half a character), or the default without its trailing
// blanks when the file, section or key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view default_value, std::string_view file);

// Sets the key, creating file and section when missing; false on failure, for
// a read-only file, and for names the file's code page cannot hold. In a
// folder its group shares the file lets the group have the owner's bits up
// to `group_max` (a file of secrets: kGroupRead).
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file,
                               mode_t group_max = kGroupAll);

}  // namespace varnel::platform
