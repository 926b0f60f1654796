// Every network link the kernel lists, in index order, with its hardware
// address, every IPv4 address and whether it is up: the whole picture behind
// the adapter list of the IP helper, which keeps one address per adapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::platform {

struct NetworkLink {
  std::string name;                            // the interface name, e.g. "eth0"
  std::vector<std::uint8_t> hardware_address;  // empty for a link without one (PPP, tun)
  std::vector<std::string> ipv4_addresses;     // dotted, in the kernel's order
  bool up = false;
  bool loopback = false;
};

// Fills `links`; 0, or the Windows error code of the failure (8 not enough
// memory, 50 when the list cannot be read).
unsigned long ListNetworkLinks(std::vector<NetworkLink>& links);

}  // namespace varnel::platform
