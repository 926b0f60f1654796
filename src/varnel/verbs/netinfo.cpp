// varnel netinfo: the network adapters as the common module sees them, and
// every adapter with all its addresses beside.
#include <algorithm>

#include "common/state/state.h"
#include "common/store/net_sub.h"
#include "platform/network/network_links.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

class NetInfo final : public Verb {
 public:
  const char* Summary() const override { return "Print the network adapters' addresses"; }
  const char* Description() const override {
    return "Read the network adapters (NetSub) and print the first adapter's hardware and IP\n"
           "address, which the common module keeps, then every adapter in order with its\n"
           "hardware address (HexAddressGet), whether it is up, and all its IPv4 addresses;\n"
           "the one NetSub answers is marked. NetSub reads the first adapter only, which may\n"
           "be a link without an address while another one has it.";
  }

  Exit Run(Session& s) override {
    const std::size_t mark = s.Mark();
    NetSub();
    const CommonState& st = State();
    // The adapter NetSub answers: the first of its list.
    const std::string answered = st.AdapterInfo.empty() ? "" : st.AdapterInfo[0].AdapterName;
    std::vector<platform::NetworkLink> links;
    const unsigned long code = platform::ListNetworkLinks(links);
    std::erase_if(links, [](const platform::NetworkLink& link) { return link.loopback; });

    Json adapters = Json::array();
    std::vector<std::string> text;
    const platform::NetworkLink* addressed = nullptr;
    for (const platform::NetworkLink& link : links) {
      const std::string mac =
          HexAddressGet(link.hardware_address, static_cast<long>(link.hardware_address.size()));
      const bool netsub = !answered.empty() && link.name == answered;
      adapters.push_back({{"name", link.name},
                          {"mac_address", mac},
                          {"ip_address", link.ipv4_addresses.empty() ? std::string("0.0.0.0")
                                                                     : link.ipv4_addresses[0]},
                          {"ipv4_addresses", link.ipv4_addresses},
                          {"up", link.up},
                          {"netsub", netsub}});
      std::string line = link.name + " " + (mac.empty() ? "(no hardware address)" : mac) + " " +
                         (link.up ? "up" : "down") + ", " +
                         (link.ipv4_addresses.empty() ? std::string("no IPv4 address")
                                                      : Joined(link.ipv4_addresses));
      if (netsub) line += "  <- NetSub's adapter";
      text.push_back(line);
      if (!addressed && !link.ipv4_addresses.empty()) addressed = &link;
    }
    s.Value("mac_address", st.MacAddress);
    s.Value("ip_address", st.IpAddress);
    s.Value("adapters", adapters, text.empty() ? std::vector<std::string>{"none"} : text);
    // NetSub's answer stays the system's; the operator is told where the
    // address is when it is not there.
    if (addressed && addressed->name != answered && !answered.empty() &&
        st.IpAddress == "0.0.0.0") {
      s.Text("NetSub reads the first adapter, " + answered + ", which has no IPv4 address; " +
             addressed->name + " has " + addressed->ipv4_addresses.front() + ".");
    }
    if (!s.LoggedSince(mark).empty()) return Exit::kFailure;
    if (st.AdapterInfo.empty()) {
      return s.Fail({"no network adapter found", "", "the system lists none", ""});
    }
    if (code != 0)
      s.Note("the addresses of the adapters cannot be listed (error " + std::to_string(code) + ")");
    return Exit::kSuccess;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNetInfo() { return std::make_unique<NetInfo>(); }

}  // namespace varnel::cli
