// The first network adapter's hardware and IP address, kept in the common
// state with the list of every adapter.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace varnel {

// Fills AdapterInfo, MacAddress and IpAddress from the platform's adapter
// list; a failure is logged and leaves the texts as they were.
void NetSub();

// The first `count` bytes as two-digit upper-case hexadecimal numbers joined
// by "-". A count beyond the bytes adds only the separators.
std::string HexAddressGet(std::span<const std::uint8_t> bytes, long count);

// The bytes read as ANSI text, up to the first NUL; error 5 when there is none.
std::string ByteStrGet(std::span<const std::uint8_t> bytes);

}  // namespace varnel
