// The adapter texts of the common state, on fake adapter lists and on the
// kernel's list of a network namespace.
#include "common/store/net_sub.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/network/iphlpapi.h"
#include "platform/runtime/error.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/network_namespace.h"
#include "support/raised_error.h"
#include "support/store_fixture.h"

namespace varnel {
namespace {

using platform::IpAdapterInfo;
using platform::MakeAdapterInfo;

// SetUp seeds both address texts with "earlier", so a test can tell whether NetSub overwrote them.
// TearDown removes the fake lister so it does not outlive the test.
class NetSubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
    State().MacAddress = "earlier";
    State().IpAddress = "earlier";
  }
  void TearDown() override { platform::SetAdapterLister(nullptr); }
  // The lambda copies the adapters and the code, so the fake stays valid after Fake returns;
  // NetSub receives these adapters and this return code.
  static void Fake(std::vector<IpAdapterInfo> adapters, unsigned long code = 0) {
    platform::SetAdapterLister([=](std::vector<IpAdapterInfo>& list) {
      list = adapters;
      return code;
    });
  }
  static std::vector<std::string> Log() {
    return testing::ErrLogMessages(platform::ProgramFolder());
  }

  // Makes the log lines start with "Kelvar(NetSub):", as the expected texts below do.
  testing::ExecutableName exe_name_{"Kelvar"};
};

// Each byte becomes two upper-case hex digits joined by "-", e.g. 0x1a gives "1A". A count of 0
// gives an empty text, and a count past the array's end still emits the separators.
TEST(HexAddressGetTest, TwoUpperCaseDigitsPerByte) {
  const std::vector<std::uint8_t> mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x0a, 0xff};
  struct Case {
    long count;
    std::string text;
  } cases[] = {{6, "00-1A-2B-3C-4D-5E"}, {8, "00-1A-2B-3C-4D-5E-0A-FF"}, {1, "00"}, {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(HexAddressGet(mac, c.count), c.text) << c.count;
  // Bytes the array lacks are skipped, their separators stay.
  EXPECT_EQ(HexAddressGet(std::vector<std::uint8_t>{10}, 3), "0A--");
}

// The text ends at the first NUL. An array with no NUL at all raises kErrInvalidCall instead of
// returning.
TEST(ByteStrGetTest, AnsiTextUpToTheFirstNul) {
  auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(ByteStrGet(bytes(std::string("127.0.0.10\0\0\0\0\0\0", 16))), "127.0.0.10");
  EXPECT_EQ(ByteStrGet(bytes(std::string("\x83\x65\x83\x58\x83\x67\0x", 8))), "テスト");
  EXPECT_EQ(ByteStrGet(bytes(std::string("\0", 1))), "");
  EXPECT_EQ(testing::ErrorOf([&] { ByteStrGet(bytes("no end")); }).Number(),
            platform::kErrInvalidCall);
}

// With one adapter or three, the MAC and IP texts come from the first one, while AdapterInfo keeps
// every adapter in its order.
TEST_F(NetSubTest, TextsDescribeTheFirstAdapter) {
  const std::vector<IpAdapterInfo> three = {
      MakeAdapterInfo("eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x0a}, "127.0.0.10"),
      MakeAdapterInfo("wlan0", {0x02, 0, 0, 0, 0, 2}, "0.0.0.0"),
      MakeAdapterInfo("tun0", {}, "198.51.100.7")};
  for (std::size_t n : {1u, 3u}) {
    SCOPED_TRACE(n);
    Fake({three.begin(), three.begin() + n});
    NetSub();
    ASSERT_EQ(State().AdapterInfo.size(), n);
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(State().AdapterInfo[i].AdapterName, three[i].AdapterName);
    EXPECT_EQ(State().MacAddress, "00-1A-2B-3C-4D-0A");
    EXPECT_EQ(State().IpAddress, "127.0.0.10");
  }
  EXPECT_TRUE(Log().empty());
}

// Every listed code comes with an empty list. The texts keep "earlier", AdapterInfo ends with one
// entry, and kErrorNotEnoughMemory alone logs nothing.
TEST_F(NetSubTest, CodesOfTheFirstCallAreLogged) {
  struct Case {
    unsigned long code;
    std::string line;  // empty: silent
  } cases[] = {
      {platform::kErrorSuccess, "Kelvar(NetSub):このコンピュータにはアダプタ情報が存在しません"},
      {platform::kErrorInvalidParameter,
       "Kelvar(NetSub):出力バッファへのアクセスが許可されていないか、パラメータが不正です"},
      {platform::kErrorNotSupported,
       "Kelvar(NetSub):このバージョンのOSでこの機能はサポートされていません"},
      {platform::kErrorNotEnoughMemory, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testing::RemoveErrLog(platform::ProgramFolder());
    Fake({}, c.code);  // no adapter at all, or the list cannot be read
    NetSub();
    EXPECT_EQ(Log(), c.line.empty() ? std::vector<std::string>{} : std::vector{c.line});
    EXPECT_EQ(State().MacAddress, "earlier");
    EXPECT_EQ(State().IpAddress, "earlier");
    EXPECT_EQ(State().AdapterInfo.size(), 1u);
  }
}

// A shop PC whose only link is the dial-up line: a point-to-point link
// without a hardware address, here a tun device.
TEST_F(NetSubTest, ADialUpLinkAloneIsTheFirstAdapter) {
  // Making a namespace needs root and ip netns; the test is skipped where that throws.
  std::optional<testing::NetworkNamespace> ns;
  try {
    ns.emplace();
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no network namespace can be made here (root and ip netns needed): "
                 << e.what();
  }
  ns->Ip({"tuntap", "add", "dev", "ppp0", "mode", "tun"});
  ns->Ip({"address", "add", "10.64.0.5", "peer", "10.64.0.1", "dev", "ppp0"});
  ns->Ip({"link", "set", "ppp0", "up"});
  ns->RunInside([] { NetSub(); });
  ASSERT_EQ(State().AdapterInfo.size(), 1u);
  EXPECT_EQ(State().AdapterInfo[0].AdapterName, "ppp0");
  EXPECT_EQ(State().MacAddress, "");
  EXPECT_EQ(State().IpAddress, "10.64.0.5");
  EXPECT_TRUE(Log().empty());
}

// Filling the IP buffer with '9' leaves no NUL, so ByteStrGet raises kErrInvalidCall. The MAC text
// is written before that and is kept, while the IP text stays "earlier".
TEST_F(NetSubTest, AnAddressWithoutEndIsLoggedAndKeepsTheEarlierText) {
  IpAdapterInfo broken = MakeAdapterInfo("eth0", {1, 2, 3, 4, 5, 6}, "");
  broken.IpAddress.fill('9');
  Fake({broken});
  NetSub();
  EXPECT_EQ(State().MacAddress, "01-02-03-04-05-06");
  EXPECT_EQ(State().IpAddress, "earlier");
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "Kelvar(NetSub):" + platform::StandardErrorText(platform::kErrInvalidCall)});
}

}  // namespace
}  // namespace varnel
