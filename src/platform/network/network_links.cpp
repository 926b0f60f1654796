/*
 * Builds the full list of network links in two passes: if_nameindex supplies every link and its
 * index, then one walk of getifaddrs folds each entry into the link of the same name, setting the
 * up and loopback flags, the hardware address from packet entries and each IPv4 address. Links
 * come back in ascending index order, and failures map to Windows codes.
 */
#include "platform/network/network_links.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>

#include "platform/network/iphlpapi.h"

namespace varnel::platform {
namespace {

// ENOMEM becomes not enough memory (8); every other errno becomes not supported (50).
unsigned long ErrorOf(int error) {
  return error == ENOMEM ? kErrorNotEnoughMemory : kErrorNotSupported;
}

}  // namespace

unsigned long ListNetworkLinks(std::vector<NetworkLink>& links) {
  // The interface index is the list of links: a link without a hardware
  // address (PPP, tun, WireGuard) has no packet entry in getifaddrs.
  struct if_nameindex* names = if_nameindex();
  if (!names) return ErrorOf(errno);
  std::vector<std::pair<unsigned, NetworkLink>> indexed;
  for (const struct if_nameindex* n = names; n->if_index != 0; ++n) {
    NetworkLink link;
    link.name = n->if_name;
    indexed.emplace_back(n->if_index, std::move(link));
  }
  if_freenameindex(names);
  // Sorting by index gives the kernel's index order, whatever order if_nameindex returned.
  std::stable_sort(indexed.begin(), indexed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return ErrorOf(errno);
  auto named = [&](std::string name) -> NetworkLink* {
    // An address label "eth0:1" belongs to eth0.
    name = name.substr(0, name.find(':'));
    for (auto& [index, link] : indexed) {
      if (link.name == name) return &link;
    }
    return nullptr;
  };
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    NetworkLink* link = named(i->ifa_name);
    if (!link) continue;
    if (i->ifa_flags & IFF_LOOPBACK) link->loopback = true;
    if (i->ifa_flags & IFF_UP) link->up = true;
    if (!i->ifa_addr) continue;
    if (i->ifa_addr->sa_family == AF_PACKET) {
      const auto* packet = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
      // At most 8 bytes are kept, matching the eight-byte Address field of the adapter record.
      link->hardware_address.assign(packet->sll_addr,
                                    packet->sll_addr + std::min<int>(packet->sll_halen, 8));
    } else if (i->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                sizeof text);
      link->ipv4_addresses.emplace_back(text);
    }
  }
  freeifaddrs(list);
  // Cleared only here, so a failure above leaves the caller's vector as it was.
  links.clear();
  for (auto& [index, link] : indexed) links.push_back(std::move(link));
  return 0;
}

}  // namespace varnel::platform
