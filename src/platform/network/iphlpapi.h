// The network adapter list of the IP helper (GetAdaptersInfo), over the
// kernel's interface index and getifaddrs: every link in the kernel's order,
// each with its hardware address (length 0 for a link without one, such as
// PPP or tun) and its first IPv4 address. Loopback is left out, as Windows
// lists no loopback adapter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/last_error.h"

namespace varnel::platform {

// One adapter, with the fields of the Windows record that the system reads.
struct IpAdapterInfo {
  std::string AdapterName;  // the interface name, e.g. "eth0"
  std::uint32_t AddressLength = 0;
  std::array<std::uint8_t, 8> Address{};  // hardware address: AddressLength bytes valid
  // First IPv4 address in dotted form, ended by a NUL; "0.0.0.0" when none.
  std::array<std::uint8_t, 16> IpAddress{};
};

// The Windows error codes of the function beside those of last_error.h
// (success, not enough memory, invalid parameter).
inline constexpr unsigned long kErrorNotSupported = 50;
inline constexpr unsigned long kErrorBufferOverflow = 111;
inline constexpr unsigned long kErrorNoData = 232;

// Fills `adapters`, which has room for *count records, and sets *count to
// the number of adapters. 111 when there is not room for all (*count then
// holds the number needed), 232 when there is no adapter, 87 without a
// count, 50 (or 8) when the list cannot be read.
unsigned long GetAdaptersInfo(IpAdapterInfo* adapters, unsigned long* count);

// Tests replace the kernel's list: the lister fills the list and returns 0,
// or returns an error code. An empty function restores getifaddrs.
using AdapterLister = std::function<unsigned long(std::vector<IpAdapterInfo>&)>;
void SetAdapterLister(AdapterLister lister);

// A record as the lister gives it: the address bytes (at most 8 kept) and the
// IPv4 text.
IpAdapterInfo MakeAdapterInfo(std::string name, const std::vector<std::uint8_t>& address,
                              const std::string& ip_address);

}  // namespace varnel::platform
