// varnel netinfo: the network adapters as the common module sees them, and
// every adapter with all its addresses beside.
#include <algorithm>

#include "common/state/state.h"
#include "common/store/net_sub.h"
#include "platform/network/network_links.h"
#include "platform/text/translation.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // Items are separated by ", ", and an empty list gives an empty string.
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

class NetInfo final : public Verb {
 public:
  const char* Summary() const override { return Tr("Print the network adapters' addresses"); }
  const char* Description() const override {
    return Tr(
        "Read the network adapters (NetSub) and print the first adapter's hardware and IP\n"
        "address, which the common module keeps, then every adapter in order with its\n"
        "hardware address (HexAddressGet), whether it is up, and all its IPv4 addresses;\n"
        "the one NetSub answers is marked. NetSub reads the first adapter only, which may\n"
        "be a link without an address while another one has it.");
  }

  Exit Run(Session& s) override {
    // The mark comes before NetSub, so the lines NetSub logs decide the outcome at the end.
    const std::size_t mark = s.Mark();
    NetSub();
    const CommonState& st = State();
    // The adapter NetSub answers: the first of its list.
    const std::string answered = st.AdapterInfo.empty() ? "" : st.AdapterInfo[0].AdapterName;
    std::vector<platform::NetworkLink> links;
    // A nonzero code from the listing only adds a note at the end. Any links it did return are
    // still shown.
    const unsigned long code = platform::ListNetworkLinks(links);
    // Loopback links are dropped before anything is shown or chosen.
    std::erase_if(links, [](const platform::NetworkLink& link) { return link.loopback; });

    Json adapters = Json::array();
    std::vector<std::string> text;
    // This becomes the first remaining link with an IPv4 address, used for the hint below.
    const platform::NetworkLink* addressed = nullptr;
    for (const platform::NetworkLink& link : links) {
      const std::string mac =
          HexAddressGet(link.hardware_address, static_cast<long>(link.hardware_address.size()));
      // Links are matched to NetSub's adapter by name alone.
      const bool netsub = !answered.empty() && link.name == answered;
      adapters.push_back({{"name", link.name},
                          {"mac_address", mac},
                          {"ip_address", link.ipv4_addresses.empty() ? std::string("0.0.0.0")
                                                                     : link.ipv4_addresses[0]},
                          {"ipv4_addresses", link.ipv4_addresses},
                          {"up", link.up},
                          {"netsub", netsub}});
      std::string line = Format(Tr("%s %s %s, %s"), link.name.c_str(),
                                mac.empty() ? Tr("(no hardware address)") : mac.c_str(),
                                link.up ? Tr("up") : Tr("down"),
                                link.ipv4_addresses.empty() ? Tr("no IPv4 address")
                                                            : Joined(link.ipv4_addresses).c_str());
      if (netsub) line += Tr("  <- NetSub's adapter");
      text.push_back(line);
      // Pointing into `links` holds because the vector is not changed after the loop.
      if (!addressed && !link.ipv4_addresses.empty()) addressed = &link;
    }
    s.Value("mac_address", st.MacAddress);
    s.Value("ip_address", st.IpAddress);
    // The text reads "none" when no link besides loopback was listed.
    s.Value("adapters", adapters, text.empty() ? std::vector<std::string>{Tr("none")} : text);
    // NetSub's answer stays the system's; the operator is told where the
    // address is when it is not there.
    if (addressed && addressed->name != answered && !answered.empty() &&
        st.IpAddress == "0.0.0.0") {
      s.Text(Format(Tr("NetSub reads the first adapter, %s, which has no IPv4 address; %s has %s."),
                    answered.c_str(), addressed->name.c_str(),
                    addressed->ipv4_addresses.front().c_str()));
    }
    // Logged errors take precedence, then the absence of any adapter. A listing error alone does
    // not fail the run.
    if (!s.LoggedSince(mark).empty()) return Exit::kFailure;
    if (st.AdapterInfo.empty()) {
      return s.Fail({Tr("no network adapter found"), "", Tr("the system lists none"), ""});
    }
    if (code != 0)
      s.Note(Format(Tr("the addresses of the adapters cannot be listed (error %lu)"), code));
    return Exit::kSuccess;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNetInfo() { return std::make_unique<NetInfo>(); }

}  // namespace varnel::cli
