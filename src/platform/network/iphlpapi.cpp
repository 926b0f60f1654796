#include "platform/network/iphlpapi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varnel::platform {
namespace {

AdapterLister& Lister() {
  static AdapterLister lister;
  return lister;
}

void SetIpText(IpAdapterInfo& adapter, const std::string& text) {
  adapter.IpAddress.fill(0);
  std::memcpy(adapter.IpAddress.data(), text.data(),
              std::min(text.size(), adapter.IpAddress.size() - 1));
}

unsigned long KernelAdapters(std::vector<IpAdapterInfo>& adapters) {
  // Every link of the kernel, in index order. A link without a hardware
  // address (PPP, tun, WireGuard) has no packet entry in getifaddrs: the
  // interface index is the list of links.
  struct if_nameindex* names = if_nameindex();
  if (!names) return errno == ENOMEM ? kErrorNotEnoughMemory : kErrorNotSupported;
  std::vector<std::pair<unsigned, IpAdapterInfo>> links;
  for (const struct if_nameindex* n = names; n->if_index != 0; ++n) {
    links.emplace_back(n->if_index, MakeAdapterInfo(n->if_name, {}, "0.0.0.0"));
  }
  if_freenameindex(names);
  std::stable_sort(links.begin(), links.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errno == ENOMEM ? kErrorNotEnoughMemory : kErrorNotSupported;
  auto link_named = [&](const char* name) -> IpAdapterInfo* {
    for (auto& [index, adapter] : links) {
      if (adapter.AdapterName == name) return &adapter;
    }
    return nullptr;
  };
  // Loopback goes; the packet entry gives the hardware address.
  std::vector<std::string> loopback;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (i->ifa_flags & IFF_LOOPBACK) loopback.emplace_back(i->ifa_name);
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    if (IpAdapterInfo* adapter = link_named(i->ifa_name)) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
      std::vector<std::uint8_t> address(link->sll_addr,
                                        link->sll_addr + std::min<int>(link->sll_halen, 8));
      *adapter = MakeAdapterInfo(i->ifa_name, address, "0.0.0.0");
    }
  }
  // The first IPv4 address of each; an address label "eth0:1" belongs to eth0.
  std::vector<std::string> addressed;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    std::string name = i->ifa_name;
    name = name.substr(0, name.find(':'));
    IpAdapterInfo* adapter = link_named(name.c_str());
    if (!adapter || std::find(addressed.begin(), addressed.end(), name) != addressed.end()) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
              sizeof text);
    SetIpText(*adapter, text);
    addressed.push_back(name);
  }
  freeifaddrs(list);
  adapters.clear();
  for (auto& [index, adapter] : links) {
    if (std::find(loopback.begin(), loopback.end(), adapter.AdapterName) == loopback.end()) {
      adapters.push_back(std::move(adapter));
    }
  }
  return kErrorSuccess;
}

}  // namespace

IpAdapterInfo MakeAdapterInfo(std::string name, const std::vector<std::uint8_t>& address,
                              const std::string& ip_address) {
  IpAdapterInfo adapter;
  adapter.AdapterName = std::move(name);
  adapter.AddressLength =
      static_cast<std::uint32_t>(std::min(address.size(), adapter.Address.size()));
  std::copy_n(address.begin(), adapter.AddressLength, adapter.Address.begin());
  SetIpText(adapter, ip_address);
  return adapter;
}

unsigned long GetAdaptersInfo(IpAdapterInfo* adapters, unsigned long* count) {
  if (!count) return kErrorInvalidParameter;
  std::vector<IpAdapterInfo> list;
  const unsigned long code = Lister() ? Lister()(list) : KernelAdapters(list);
  if (code != kErrorSuccess) return code;
  if (list.empty()) return kErrorNoData;
  if (!adapters || *count < list.size()) {
    *count = static_cast<unsigned long>(list.size());
    return kErrorBufferOverflow;
  }
  std::move(list.begin(), list.end(), adapters);
  *count = static_cast<unsigned long>(list.size());
  return kErrorSuccess;
}

void SetAdapterLister(AdapterLister lister) { Lister() = std::move(lister); }

}  // namespace varnel::platform
