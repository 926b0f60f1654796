/*
 * Provides GetAdaptersInfo, which fills the caller's array either from a lister installed with
 * SetAdapterLister or, when none is set, from the kernel's network links with loopback links left
 * out. Callers size the array in two calls: the count is reported whenever the array is missing or
 * too small.
 */
#include "platform/network/iphlpapi.h"

#include <algorithm>
#include <cstring>

#include "platform/network/network_links.h"

namespace varnel::platform {
namespace {

// A function-local static that starts empty, so the kernel path is used until SetAdapterLister
// installs a lister.
AdapterLister& Lister() {
  static AdapterLister lister;
  return lister;
}

void SetIpText(IpAdapterInfo& adapter, const std::string& text) {
  // The field is zeroed first and the text is cut to one byte short of its size, so it always ends
  // with a NUL.
  adapter.IpAddress.fill(0);
  std::memcpy(adapter.IpAddress.data(), text.data(),
              std::min(text.size(), adapter.IpAddress.size() - 1));
}

unsigned long KernelAdapters(std::vector<IpAdapterInfo>& adapters) {
  std::vector<NetworkLink> links;
  if (const unsigned long code = ListNetworkLinks(links)) return code;
  // Windows lists no loopback adapter.
  adapters.clear();
  for (const NetworkLink& link : links) {
    if (link.loopback) continue;
    adapters.push_back(
        MakeAdapterInfo(link.name, link.hardware_address,
                        link.ipv4_addresses.empty() ? "0.0.0.0" : link.ipv4_addresses.front()));
  }
  return kErrorSuccess;
}

}  // namespace

IpAdapterInfo MakeAdapterInfo(std::string name, const std::vector<std::uint8_t>& address,
                              const std::string& ip_address) {
  IpAdapterInfo adapter;
  adapter.AdapterName = std::move(name);
  // A hardware address longer than the array is cut to the array's size.
  adapter.AddressLength =
      static_cast<std::uint32_t>(std::min(address.size(), adapter.Address.size()));
  std::copy_n(address.begin(), adapter.AddressLength, adapter.Address.begin());
  SetIpText(adapter, ip_address);
  return adapter;
}

// `count` is both input and output: it holds the array's capacity on entry and the number of
// adapters on return. A success code with no adapters becomes kErrorNoData.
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
