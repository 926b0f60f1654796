// varnel netinfo: the network adapters as the common module sees them.
#include "common/state/state.h"
#include "common/store/net_sub.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

class NetInfo final : public Verb {
 public:
  const char* Summary() const override { return "Print the network adapters' addresses"; }
  const char* Description() const override {
    return "Read the network adapters (NetSub) and print the first adapter's hardware and IP\n"
           "address, which the common module keeps, and every adapter in order\n"
           "(HexAddressGet).";
  }

  Exit Run(Session& s) override {
    const std::size_t mark = s.Mark();
    NetSub();
    const CommonState& st = State();
    Json adapters = Json::array();
    std::vector<std::string> text;
    for (const AdapterRecord& a : st.AdapterInfo) {
      const std::string mac = HexAddressGet(a.Address, a.AddressLength);
      std::string ip;
      try {
        ip = ByteStrGet(a.IpAddress);
      } catch (...) {
      }
      adapters.push_back({{"name", a.AdapterName}, {"mac_address", mac}, {"ip_address", ip}});
      text.push_back(a.AdapterName + " " + mac + " " + ip);
    }
    s.Value("mac_address", st.MacAddress);
    s.Value("ip_address", st.IpAddress);
    s.Value("adapters", adapters, text.empty() ? std::vector<std::string>{"none"} : text);
    if (!s.LoggedSince(mark).empty()) return Exit::kFailure;
    if (st.AdapterInfo.empty()) {
      return s.Fail({"no network adapter found", "", "the system lists none", ""});
    }
    return Exit::kSuccess;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNetInfo() { return std::make_unique<NetInfo>(); }

}  // namespace varnel::cli
