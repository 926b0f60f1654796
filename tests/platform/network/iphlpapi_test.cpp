// The adapter list against what `ip` reports of this machine and of a
// network namespace with links that have no hardware address, and the buffer
// protocol of the Windows function on a fake list.
#include "platform/network/iphlpapi.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "support/child_process.h"
#include "support/network_namespace.h"

namespace varnel::platform {
namespace {

struct Reported {
  std::string name;
  std::vector<std::uint8_t> address;
  std::string ip = "0.0.0.0";
};

// "02:fc:00:00:00:01" or, for some tunnel types, "0.0.0.0".
std::vector<std::uint8_t> AddressBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  const bool dotted = text.find('.') != std::string::npos;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, dotted ? '.' : ':')) {
    // An empty text gives no bytes, while an empty part between two separators makes std::stoul
    // throw.
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(part, nullptr, dotted ? 10 : 16)));
  }
  return bytes;
}

// The links of `ip -o link` but loopback, in index order, with the first
// address of `ip -o -4 addr`; `ip` is "ip" and its options.
std::vector<Reported> AdaptersIpReports(const std::vector<std::string>& ip = {"ip"}) {
  // Puts the caller's ip command and options, such as "ip -n" and a namespace name, before each
  // query's own arguments.
  auto report = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ip.begin(), ip.end());
    return testing::CommandOutput(args);
  };
  std::vector<Reported> adapters;
  std::istringstream links(report({"-o", "link"}));
  std::string line;
  while (std::getline(links, line)) {
    std::istringstream words(line);
    std::string index, name, word;
    words >> index >> name;
    // Cuts at the first ':' or '@', so "veth0@if5:" becomes "veth0".
    name = name.substr(0, name.find_first_of(":@"));
    // Skips words until one starting with "link/", the link type; if none comes, word keeps the
    // last word read.
    while (words >> word && word.rfind("link/", 0) != 0) {
    }
    if (word == "link/loopback") continue;
    Reported adapter{name, {}};
    // The word after the link type is the hardware address, except for link/none and when the next
    // word is "brd"; those links keep an empty address.
    if (word != "link/none" && words >> word && word != "brd") adapter.address = AddressBytes(word);
    adapters.push_back(adapter);
  }
  // Each line names its link in the second word; loopback lines match no adapter and are dropped,
  // and only the first IPv4 address of each adapter is kept.
  std::istringstream addresses(report({"-o", "-4", "addr"}));
  while (std::getline(addresses, line)) {
    std::istringstream words(line);
    std::string index, name, family, address;
    words >> index >> name >> family >> address;
    for (Reported& a : adapters) {
      if (a.name == name && a.ip == "0.0.0.0") {
        a.ip = address.substr(0, address.find('/'));
        break;
      }
    }
  }
  return adapters;
}

std::string Text(const IpAdapterInfo& a) {
  // Reads IpAddress as a NUL-terminated string from the start of its array.
  return reinterpret_cast<const char*>(a.IpAddress.data());
}

void ExpectListed(const std::vector<Reported>& expected) {
  unsigned long count = 0;
  // With nothing expected, the count query must report no data; otherwise the null-buffer call
  // must overflow and set count to the adapter count, which then sizes the real buffer.
  if (expected.empty()) {
    EXPECT_EQ(GetAdaptersInfo(nullptr, &count), kErrorNoData);
    return;
  }
  ASSERT_EQ(GetAdaptersInfo(nullptr, &count), kErrorBufferOverflow);
  ASSERT_EQ(count, expected.size());
  std::vector<IpAdapterInfo> adapters(count);
  ASSERT_EQ(GetAdaptersInfo(adapters.data(), &count), kErrorSuccess);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(adapters[i].AdapterName, expected[i].name);
    // Asserted so that a wrong length stops before std::equal compares the expected bytes with the
    // record's array.
    ASSERT_EQ(adapters[i].AddressLength, expected[i].address.size());
    EXPECT_TRUE(std::equal(expected[i].address.begin(), expected[i].address.end(),
                           adapters[i].Address.begin()));
    EXPECT_EQ(Text(adapters[i]), expected[i].ip);
  }
}

TEST(IpHelperTest, ListsTheAdaptersThatIpReports) { ExpectListed(AdaptersIpReports()); }

// A point-to-point link (PPP, tun, WireGuard) has no hardware address and is
// an adapter all the same, in the kernel's order among the others: on a shop
// PC it may be the only one.
TEST(IpHelperTest, ListsLinksWithoutHardwareAddress) {
  std::optional<testing::NetworkNamespace> ns;
  try {
    ns.emplace();
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no network namespace can be made here (root and ip netns needed): "
                 << e.what();
  }
  // ppp9 and tun9 are tun devices with no hardware address and tap9 a tap with one, created in
  // that order; only ppp9 gets a peer address and is brought up.
  ns->Ip({"tuntap", "add", "dev", "ppp9", "mode", "tun"});
  ns->Ip({"tuntap", "add", "dev", "tap9", "mode", "tap"});
  ns->Ip({"tuntap", "add", "dev", "tun9", "mode", "tun"});
  ns->Ip({"address", "add", "10.45.0.1", "peer", "10.45.0.2", "dev", "ppp9"});
  ns->Ip({"address", "add", "10.45.1.1/24", "dev", "tap9"});
  ns->Ip({"link", "set", "ppp9", "up"});

  // The expectation is read through ip inside the namespace, and RunInside makes GetAdaptersInfo
  // see those same links.
  const std::vector<Reported> expected = AdaptersIpReports({"ip", "-n", ns->name()});
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(expected[0].name, "ppp9");
  EXPECT_TRUE(expected[0].address.empty());
  EXPECT_EQ(expected[0].ip, "10.45.0.1");
  // The second link, tap9, carries a six-byte address.
  EXPECT_EQ(expected[1].address.size(), 6u);
  ns->RunInside([&] { ExpectListed(expected); });
}

TEST(IpHelperTest, BufferProtocolOfTheWindowsFunction) {
  // The three records hold six, zero and ten address bytes, the last checking that the stored
  // length is capped.
  SetAdapterLister([](std::vector<IpAdapterInfo>& list) {
    list = {MakeAdapterInfo("a", {1, 2, 3, 4, 5, 6}, "10.0.0.1"),
            MakeAdapterInfo("b", {}, "0.0.0.0"),
            MakeAdapterInfo("c", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "255.255.255.255")};
    return kErrorSuccess;
  });
  struct Case {
    unsigned long room;
    bool buffer;
    unsigned long code, count;
  } cases[] = {{0, false, kErrorBufferOverflow, 3},
               {2, true, kErrorBufferOverflow, 3},
               {3, true, kErrorSuccess, 3},
               {5, true, kErrorSuccess, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    std::vector<IpAdapterInfo> buffer(c.room);
    unsigned long count = c.room;
    EXPECT_EQ(GetAdaptersInfo(c.buffer ? buffer.data() : nullptr, &count), c.code);
    EXPECT_EQ(count, c.count);
    if (c.code == kErrorSuccess) {
      EXPECT_EQ(buffer[0].AdapterName, "a");
      EXPECT_EQ(buffer[2].AddressLength, 8u) << "at most the 8 bytes of the record";
      EXPECT_EQ(Text(buffer[2]), "255.255.255.255");
    }
  }
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), kErrorInvalidParameter);

  // An empty list gives no data, and a lister's own error code is passed through unchanged.
  SetAdapterLister([](std::vector<IpAdapterInfo>&) { return kErrorSuccess; });
  unsigned long count = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &count), kErrorNoData);
  SetAdapterLister([](std::vector<IpAdapterInfo>&) { return kErrorNotSupported; });
  EXPECT_EQ(GetAdaptersInfo(nullptr, &count), kErrorNotSupported);
  // Reset with nullptr so later tests do not see these fake listers.
  SetAdapterLister(nullptr);
}

}  // namespace
}  // namespace varnel::platform
