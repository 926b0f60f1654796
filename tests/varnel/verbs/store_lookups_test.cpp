// varnel netinfo, nendo and tax: the store utilities as the shop's settings
// answer them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

#include "support/network_namespace.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using StoreLookupVerbTest = VarnelTest;

// Lists the adapters. The top-level mac_address and ip_address are the first adapter's.
TEST_F(StoreLookupVerbTest, NetinfoListsTheAdaptersFirstOneKept) {
  CommandRun run = Varnel({"netinfo", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  ASSERT_FALSE(json["adapters"].empty()) << run.out;
  EXPECT_EQ(json["mac_address"], json["adapters"][0]["mac_address"]);
  EXPECT_EQ(json["ip_address"], json["adapters"][0]["ip_address"]);
  for (const auto& adapter : json["adapters"]) {
    const std::string mac = adapter["mac_address"];
    // A MAC must be upper-case hex pairs joined by hyphens; the regex also accepts an empty
    // string.
    EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}(-[0-9A-F]{2})*)?"))) << mac;
    EXPECT_FALSE(adapter["name"].get<std::string>().empty());
  }
}

// Every adapter with all its addresses, NetSub's marked: here, as on the PC
// where NetSub answered 0.0.0.0 from ifb0 while eth0 had an address, the
// first link has none and the second has two.
TEST_F(StoreLookupVerbTest, NetinfoShowsEveryAddressAndMarksNetSubsAdapter) {
  // The namespace is held in an optional, so that failing to create it skips the test instead of
  // failing it.
  std::optional<NetworkNamespace> ns;
  try {
    ns.emplace();
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no network namespace can be made here (root and ip netns needed): "
                 << e.what();
  }
  // ifb9 is made first and left down without an address. eth9 is made second, brought up and given
  // two addresses.
  ns->Ip({"tuntap", "add", "dev", "ifb9", "mode", "tap"});
  ns->Ip({"tuntap", "add", "dev", "eth9", "mode", "tap"});
  ns->Ip({"address", "add", "10.46.0.1/24", "dev", "eth9"});
  ns->Ip({"address", "add", "10.46.1.1/24", "dev", "eth9"});
  ns->Ip({"link", "set", "eth9", "up"});
  // No in-store server to reach from inside the namespace.
  SqliteExec(LocalDatabaseFile(), "update 変数テーブル set 変数 = '' where コード = '00004';");
  CommandRun json_run, text_run;
  // Both runs happen inside the namespace, where only the two tap devices are expected among the
  // adapters.
  ns->RunInside([&] {
    json_run = Varnel({"netinfo", "--json"});
    text_run = Varnel({"netinfo"});
  });
  EXPECT_EQ(json_run.status, 0) << json_run.err;
  const auto json = nlohmann::json::parse(json_run.out);
  // ip_address comes from the first adapter, which has no address, hence 0.0.0.0.
  EXPECT_EQ(json["ip_address"], "0.0.0.0");
  ASSERT_EQ(json["adapters"].size(), 2u) << json_run.out;
  EXPECT_EQ(json["adapters"][0]["name"], "ifb9");
  EXPECT_EQ(json["adapters"][0]["netsub"], true);
  EXPECT_EQ(json["adapters"][0]["up"], false);
  EXPECT_EQ(json["adapters"][0]["ipv4_addresses"], nlohmann::json::array());
  EXPECT_EQ(json["adapters"][1]["name"], "eth9");
  EXPECT_EQ(json["adapters"][1]["netsub"], false);
  EXPECT_EQ(json["adapters"][1]["up"], true);
  EXPECT_EQ(json["adapters"][1]["ipv4_addresses"], (nlohmann::json{"10.46.0.1", "10.46.1.1"}));
  EXPECT_EQ(json["mac_address"], json["adapters"][0]["mac_address"]);

  EXPECT_EQ(text_run.status, 0) << text_run.err;
  // Each adapter gets its own "adapters:" line with a 17-character MAC, its state and its
  // addresses, and the first is marked as NetSub's.
  EXPECT_TRUE(std::regex_search(
      text_run.out, std::regex(R"(\nadapters: ifb9 [0-9A-F-]{17} down, no IPv4 address  <- )"
                               R"(NetSub's adapter\nadapters: eth9 [0-9A-F-]{17} up, )"
                               R"(10\.46\.0\.1, 10\.46\.1\.1\n)")))
      << text_run.out;
  // The note names the first adapter's lack of an address and the first address of the adapter
  // that has one.
  EXPECT_NE(text_run.out.find("NetSub reads the first adapter, ifb9, which has no IPv4 "
                              "address; eth9 has 10.46.0.1.\n"),
            std::string::npos)
      << text_run.out;
}

// The start-up closes the local database; the lookup opens it again.
TEST_F(StoreLookupVerbTest, NendoAfterTheStartUp) {
  // Adds the fiscal range columns and fills in a range that the processing date lies past, so the
  // year shown is one after the stored 年度.
  SqliteExec(LocalDatabaseFile(),
             "alter table 管理テーブル add column 年度開始日 text;"
             "alter table 管理テーブル add column 年度終了日 text;"
             "update 管理テーブル set 年度 = '2023', 年度開始日 = '2023/04/01',"
             " 年度終了日 = '2024/03/31';");
  CommandRun run = Varnel({"nendo"});  // processing date 2024/05/01
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "nendo: 2024\n");
  // The lookup writes nothing to err.log.
  EXPECT_TRUE(Logged().empty());

  // Without an end date the range is incomplete, and the lookup exits with 1.
  SqliteExec(LocalDatabaseFile(), "update 管理テーブル set 年度終了日 = NULL;");
  CommandRun missing = Varnel({"nendo"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no complete fiscal year range"), std::string::npos) << missing.err;
}

// The shop: new rate 10 from 2019/10/01, old rate 8, rounding kind 2 (away
// from zero).
TEST_F(StoreLookupVerbTest, TaxWithTheShopsSettings) {
  // Each case gives the arguments and the rate, net amount and tax expected for them.
  struct Case {
    std::vector<std::string> args;
    const char* rate;
    const char* net;
    const char* tax;
  } cases[] = {
      {{"tax", "1000", "--date", "2024/01/01"}, "10", "909", "91"},
      {{"tax", "1000", "--date", "2019/09/30"}, "8", "925", "75"},
      {{"tax", "1000", "--date", "2019/10/01", "--rounding", "1"}, "10", "910", "90"},
      {{"tax", "1050", "--date", "2024/01/01", "--kind", "added"}, "10", "1050", "105"},
      {{"tax", "1000", "--kind", "exempt"}, "10", "1000", "0"},
  };
  // With tax included, 1000 at rate 10 gives a tax of 1000×10/110 = 90.9…, which rounds away from
  // zero to 91, leaving a net of 909. With --rounding 1 it rounds toward zero to 90, leaving 910.
  // At rate 8 the tax is 1000×8/108 = 74.07…, which rounds to 75, leaving 925. With kind added,
  // 10% goes on top of 1050 as 105 and the net stays 1050. Exempt gives a tax of 0.
  for (const Case& c : cases) {
    // The trace label is the amount and the last argument.
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    CommandRun run = Varnel(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\nrate: ") + c.rate + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("\nnet_amount: ") + c.net + "\ntax: " + c.tax + "\n"),
              std::string::npos)
        << run.out;
  }

  // The text form also gives the rounding kind and the setting it was read from.
  CommandRun told = Varnel({"tax", "1000", "--date", "2024/01/01"});
  EXPECT_NE(
      told.out.find("\nrounding: 2 (away from zero)\nrounding_setting: 端数処理区分 (HasuKbn)"),
      std::string::npos)
      << told.out;
}

// Without 端数処理区分 the shop's rounding kind 丸め区分 (1, toward zero)
// decides, and the output says so; a kind TaxCalc does not know gives no
// answer rather than a tax of 0.
TEST_F(StoreLookupVerbTest, TaxFallsBackToTheShopsRoundingKind) {
  // With 端数処理区分 cleared, 丸め区分 of the management record decides.
  SqliteExec(LocalDatabaseFile(), "update 管理テーブル set 端数処理区分 = NULL;");
  CommandRun run = Varnel({"tax", "1000", "--date", "2024/01/01", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["rounding"], 1);
  EXPECT_EQ(json["rounding_text"], "toward zero");
  EXPECT_EQ(json["rounding_setting"], "MarumeKbn");
  // Rounding toward zero: 90.9… becomes 90, leaving a net of 910.
  EXPECT_EQ(json["net_amount"], 910);
  EXPECT_EQ(json["tax"], 90);
  CommandRun text = Varnel({"tax", "1000", "--date", "2024/01/01"});
  EXPECT_NE(text.out.find("rounding_setting: 丸め区分 (MarumeKbn) of the management record, as "
                          "端数処理区分 is empty\n"),
            std::string::npos)
      << text.out;

  // 7 is outside 0 to 2, so no tax is given: status 1 and nothing on stdout.
  SqliteExec(LocalDatabaseFile(), "update 管理テーブル set 丸め区分 = 7;");
  CommandRun unknown = Varnel({"tax", "1000"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("varnel tax: no usable rounding kind (丸め区分 (MarumeKbn) of the "
                             "management record, as 端数処理区分 is empty): \"7\" is none of 0, "
                             "1 and 2; correct the management record or give --rounding 0, 1 "
                             "or 2"),
            std::string::npos)
      << unknown.err;
  // --rounding on the command line overrides the unusable setting.
  EXPECT_EQ(Varnel({"tax", "1000", "--rounding", "0"}).status, 0);
}

}  // namespace
}  // namespace varnel::testing
