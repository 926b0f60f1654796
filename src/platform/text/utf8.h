// Character counting on UTF-8 text: where the system counts characters (a
// 255-character profile value, the first seven characters of a member number)
// it counts characters, never bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::platform {

// Bytes of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead);

// Number of characters.
std::size_t CharCount(std::string_view text);

// VB's Left / Right / Mid on characters.
std::string Left(std::string_view text, std::size_t count);
std::string Right(std::string_view text, std::size_t count);
std::string Mid(std::string_view text, std::size_t start_1based, std::size_t count);

}  // namespace varnel::platform
