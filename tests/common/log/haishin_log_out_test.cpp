/*
 * Tests HaishinLogOut, which writes lines in the err.log layout to Haishin.log in the program
 * folder. The fixture pins the clock and the executable name so each line has a fixed date prefix,
 * and it resets the state around each test. The tests check the text handed back to the caller,
 * the file bytes in CP932 with CRLF, that no central log row is inserted even with an open central
 * connection, and that a failed write is reported on stderr.
 */
#include "common/log/haishin_log_out.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/clock.h"
#include "support/executable_name.h"
#include "support/odbc_fixture.h"
#include "support/pinned_clock.h"
#include "support/program_folder.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// "2024年3月5日" in CP932.
const std::string kDateCp932 =
    "2024\x94\x4e"
    "3\x8c\x8e"
    "5\x93\xfa";

class HaishinLogOutTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  fs::path Log() const { return folder_ / "Haishin.log"; }

  testing::ProgramFolder folder_;
  testing::ExecutableName exe_name_{"BrontalPro"};
  testing::PinnedClock clock_{[] { return platform::MakeDateTime(2024, 3, 5, 9, 7, 3); }};
};

TEST_F(HaishinLogOutTest, WritesTheErrorLogLayoutToItsOwnFile) {
  std::string text = "BrontalPro(Send):it's\r\n配信";
  HaishinLogOut(text, "YES");
  // The caller's text is replaced by the full line: CR and LF removed, the apostrophe doubled, the
  // date and empty parentheses prepended. The flag changes nothing, since the second call passes
  // an empty Variant.
  EXPECT_EQ(text, "2024年3月5日9:07:03() - BrontalPro(Send):it''s配信");
  std::string second = "next";
  HaishinLogOut(second, platform::Variant());
  EXPECT_EQ(ReadFileBytes(Log()), kDateCp932 +
                                      "9:07:03() - BrontalPro(Send):it''s\x94\x7a\x90\x4d\r\n" +
                                      kDateCp932 + "9:07:03() - next\r\n");
  // The error log file is never created by this logger.
  EXPECT_FALSE(fs::exists(folder_ / "err.log"));
}

TEST_F(HaishinLogOutTest, NeverTouchesTheCentralLogTable) {
  testing::TempDir central;
  testing::OdbcIni ini;
  testing::SqliteExec(central / "central.sqlite",
                      "CREATE TABLE ログテーブル (TEN_CODE TEXT, TEN_NAME TEXT, LOG_TIME TEXT,"
                      " LOG_MES TEXT);");
  // The data source name matches the Network Address in the connection string, so the open
  // connection reaches this SQLite file, whose table stays empty after the call.
  ini.AddSqliteSource("HAISHINCENTRAL", central / "central.sqlite");
  State().CnSql.Open(
      "Provider=SQLOLEDB;Initial Catalog=ログ;User ID=NinsyoID;Password=x;"
      "Network Address=HAISHINCENTRAL;Network Library=dbmssocn;");
  std::string text = "delivered";
  HaishinLogOut(text, "YES");
  EXPECT_TRUE(
      testing::SqliteQuery(central / "central.sqlite", "SELECT * FROM ログテーブル").empty());
  EXPECT_EQ(ReadFileBytes(Log()), kDateCp932 + "9:07:03() - delivered\r\n");
}

TEST_F(HaishinLogOutTest, AnUnwritableLogIsReportedAndTheCallReturns) {
  fs::create_symlink("/dev/full", Log());
  ::testing::internal::CaptureStderr();
  std::string text = "BrontalPro(Send):disk full";
  HaishinLogOut(text, "YES");
  std::string reported = ::testing::internal::GetCapturedStderr();
  // Both the log file's name and the message appear on stderr, and the call returns rather than
  // failing.
  EXPECT_NE(reported.find("Haishin.log"), std::string::npos) << reported;
  EXPECT_NE(reported.find("BrontalPro(Send):disk full"), std::string::npos) << reported;
}

}  // namespace
}  // namespace varnel
