// The log shipping and deletion against a real FTP server; the shipped
// archive is read with lhasa and 7-Zip.
#include "common/upload/err_log_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/files/paths.h"
#include "support/file_modes.h"
#include "support/lzh_readers.h"
#include "upload_fixture.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ExpectReadersSee;
using ::testing::IsEmpty;
using testing::Members;
using testing::ReadFileBytes;

// The settings file, always the first member of the archive; kArchive is the local archive some
// failures leave behind; kShipped is where the server stores it.
constexpr char kSettings[] = "c:\\front\\Brontal\\BrontalPro.ini";
constexpr char kArchive[] = "c:\\temp\\0000012345_log.lzh";
constexpr char kShipped[] = "logs/0000012345_log.lzh";

// The logs of a PC, each with its member name and content.
struct ShopLog {
  const char* path;
  const char* member;
  std::string bytes;
};

const std::vector<ShopLog>& OptionalLogs() {
  static const std::vector<ShopLog> logs = {
      {"c:\\front\\Brontal\\Err.log", "CErr.log", "brontal err\r\n"},
      {"c:\\front\\borkel2\\Err.log", "Err.log", "borkel2 err\r\n"},
      {"c:\\front\\Borkel2\\CTIErr.log", "CTIErr.log", "cti\r\n"},
      {"c:\\front\\Borkel2\\ChashCanger.Log", "ChashCanger.Log", "changer\r\n"},
      {"C:\\OPOS\\TEC\\LOG\\VT100.LOG", "VT100.LOG", "vt100\r\n"},
      {"c:\\front\\Borkel2\\ChashCanger_元金登録.Log", "ChashCanger_元金登録.Log", "元金\r\n"},
      {"c:\\front\\Brontal\\Haishin.log", "Haishin.log", "haishin\r\n"},
      {"C:\\temp\\QORIN\\Err.log", "QorinErr.log", "qorin\r\n"},
  };
  return logs;
}

class ErrLogSendTest : public testing::UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    Put(kSettings, "[Init]\r\nCycle=15\r\n");
  }
  // Puts the optional logs of the given rows; returns the expected members.
  Members PutLogs(const std::vector<int>& rows) {
    // The settings file is expected as the first member, ahead of every log.
    Members members = {{"BrontalPro.ini", ReadFileBytes(Local(kSettings))}};
    for (int row : rows) {
      const ShopLog& log = OptionalLogs()[static_cast<std::size_t>(row)];
      Put(log.path, log.bytes);
      members.emplace_back(log.member, log.bytes);
    }
    return members;
  }
};

TEST_F(ErrLogSendTest, ShipsTheLogsThatExistInTheirOrder) {
  const struct {
    const char* name;
    std::vector<int> rows;
  } pcs[] = {
      {"none of the optional logs", {}},
      {"some", {0, 2, 6}},
      {"all", {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& pc : pcs) {
    SCOPED_TRACE(pc.name);
    // Logs, the Brontal copy and the remote archive from the previous case are removed, so each
    // case starts from its own files only.
    for (const ShopLog& log : OptionalLogs()) fs::remove(Local(log.path));
    fs::remove(Local("c:\\front\\Brontal\\CErr.log"));
    fs::remove(Remote(kShipped));
    const Members expected = PutLogs(pc.rows);
    ErrLogSend(ftp_);
    EXPECT_THAT(Logged(), IsEmpty());
    ExpectReadersSee(Remote(kShipped), expected);
    // After a sending: no archive, no QORIN copy; the Brontal copy stays.
    EXPECT_FALSE(fs::exists(Local(kArchive)));
    EXPECT_FALSE(fs::exists(Local("C:\\temp\\QORIN\\QorinErr.log")));
    // The Brontal copy is expected to hold the log only when row 0 was put; otherwise its content
    // is expected empty.
    const bool brontal_err = !pc.rows.empty() && pc.rows.front() == 0;
    EXPECT_EQ(ReadFileBytes(Local("c:\\front\\Brontal\\CErr.log")),
              brontal_err ? "brontal err\r\n" : "");
  }
}

// Older copies longer than the logs must be replaced whole, not overwritten only up to the new
// length. The QORIN log itself stays beside its copy.
TEST_F(ErrLogSendTest, TheCopiesReplaceOlderOnes) {
  Put("c:\\front\\Brontal\\CErr.log", "an older copy, longer than the log");
  Put("C:\\temp\\QORIN\\QorinErr.log", "an older copy, longer than the log");
  RefuseConnections();  // keeps the QORIN copy in place
  PutLogs({0, 7});
  ErrLogSend(ftp_);
  EXPECT_EQ(ReadFileBytes(Local("c:\\front\\Brontal\\CErr.log")), "brontal err\r\n");
  EXPECT_EQ(ReadFileBytes(Local("C:\\temp\\QORIN\\QorinErr.log")), "qorin\r\n");
  EXPECT_EQ(ReadFileBytes(Local("C:\\temp\\QORIN\\Err.log")), "qorin\r\n");
}

// The program folder is the one holding the settings and the credentials. The archive must hold
// only the expected members, and its raw bytes must not contain the password.
TEST_F(ErrLogSendTest, NeverShipsTheCredentials) {
  // The sending program's folder holds the settings and the credentials.
  platform::OverrideProgramFolder(Local("c:\\front\\Brontal").string());
  ASSERT_TRUE(SetCredential(kNinsyoPassword, "never-shipped"));
  const Members expected = PutLogs({0, 6});
  ErrLogSend(ftp_);
  ExpectReadersSee(Remote(kShipped), expected);
  EXPECT_EQ(ReadFileBytes(Remote(kShipped)).find("never-shipped"), std::string::npos);
}

// Each case gives the one log line expected, whether the archive and the QORIN copy remain, and
// whether the server saw a connection. In every case the FTP handle must be back at 0 and the
// Brontal copy present.
TEST_F(ErrLogSendTest, WhatEachFailureLogsAndLeaves) {
  const struct {
    const char* name;
    bool settings_missing;
    bool refuse;
    bool no_remote_folder;
    const char* port;
    std::string logged;
    bool archive_left, qorin_copy_left, connected;
  } cases[] = {
      {"settings file missing", true, false, false, nullptr,
       "BrontalPro(ErrLogSend):圧縮に失敗しました。", false, true, false},
      {"no connection", false, true, false, nullptr,
       "BrontalPro(ErrLogSend):FTPサーバに接続できませんでした", true, true, false},
      {"not sent", false, false, true, nullptr, "BrontalPro(ErrLogSend):送信できませんでした",
       false, false, true},
      {"empty port", false, false, false, "", "BrontalPro(ErrLogSend):型が一致しません。", true,
       true, false},
      {"port no number", false, false, false, "21x", "BrontalPro(ErrLogSend):型が一致しません。",
       true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Local("c:\\temp"));
    fs::remove_all(Remote("logs"));
    // Without the remote folder the connect succeeds but the upload fails, giving the "not sent"
    // case.
    if (!c.no_remote_folder) fs::create_directories(Remote("logs"));
    Put(kSettings, "[Init]\r\n");
    if (c.settings_missing) fs::remove(Local(kSettings));
    PutLogs({0, 7});
    // A non-numeric or empty port fails with a type mismatch before any connection is made.
    State().FtpPort = c.port ? c.port : std::to_string(server_.port());
    if (c.refuse) RefuseConnections();
    // Connections are counted before the call, so the comparison below sees only this call's
    // connections.
    const int connections = server_.Connections();
    ErrLogSend(ftp_);
    EXPECT_THAT(Logged(), ElementsAre(c.logged));
    EXPECT_EQ(fs::exists(Local(kArchive)), c.archive_left);
    EXPECT_EQ(fs::exists(Local("C:\\temp\\QORIN\\QorinErr.log")), c.qorin_copy_left);
    EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\CErr.log")));
    EXPECT_EQ(server_.Connections() > connections, c.connected);
    EXPECT_EQ(ftp_.hFTP(), 0u);
    ClearLog();
  }
}

// The archive left by a refused run is reused. The next shipment carries the new settings
// (Cycle=20), the CErr.log from the first run and the new CTI log.
TEST_F(ErrLogSendTest, TheArchiveOfAFailedRunGrowsOnTheNext) {
  RefuseConnections();
  PutLogs({0});
  ErrLogSend(ftp_);
  ASSERT_TRUE(fs::exists(Local(kArchive)));

  // The next run finds Brontal's Err.log gone (its copy is in the archive)
  // and a CTI log new.
  fs::remove(Local("c:\\front\\Brontal\\Err.log"));
  Put(kSettings, "[Init]\r\nCycle=20\r\n");
  PutLogs({2});
  State().FtpPort = std::to_string(server_.port());
  ClearLog();
  ErrLogSend(ftp_);
  EXPECT_THAT(Logged(), IsEmpty());
  ExpectReadersSee(Remote(kShipped), {{"BrontalPro.ini", "[Init]\r\nCycle=20\r\n"},
                                      {"CErr.log", "brontal err\r\n"},
                                      {"CTIErr.log", "cti\r\n"}});
  EXPECT_FALSE(fs::exists(Local(kArchive)));
}

class ErrLogDelTest : public testing::UploadTest {};

// The logs are written as err.log and ERR.LOG, and ErrLogDel is expected to remove them whatever
// their case. Nothing else may be left in the Brontal folder.
TEST_F(ErrLogDelTest, DeletesTheTwoErrorLogsWhereTheyExist) {
  const char* brontal = "c:\\front\\Brontal\\Err.Log";
  const char* borkel2 = "c:\\front\\Borkel2\\Err.Log";
  const struct {
    bool brontal, borkel2;
  } pcs[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& pc : pcs) {
    fs::create_directories(Local("c:\\front\\Brontal"));
    if (pc.brontal) Put("c:\\front\\Brontal\\err.log", "x");
    if (pc.borkel2) Put("c:\\front\\Borkel2\\ERR.LOG", "y");
    ErrLogDel();
    EXPECT_FALSE(fs::exists(Local(brontal)));
    EXPECT_FALSE(fs::exists(Local(borkel2)));
    EXPECT_THAT(FilesIn("c:\\front\\Brontal"), IsEmpty());
  }
  EXPECT_THAT(Logged(), IsEmpty());
}

// The Brontal folder is read-only while the guard is in scope, so deleting its log fails. That
// logs one line and leaves the Borkel2 log too, so the call stops at the first failure.
// Permissions are restored before the checks, so the files can be cleaned up.
TEST_F(ErrLogDelTest, AFileThatCannotBeDeletedEndsTheCall) {
  Put("c:\\front\\Brontal\\Err.log", "x");
  Put("c:\\front\\Borkel2\\Err.log", "y");
  const fs::path folder = Local("c:\\front\\Brontal");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    testing::WithoutFileModeOverride guard;
    ErrLogDel();
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_THAT(Logged(), ElementsAre("BrontalPro(ErrLogDel):書き込みできません。"));
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Brontal\\Err.log")));
  EXPECT_TRUE(fs::exists(Local("c:\\front\\Borkel2\\Err.log")));
}

}  // namespace
}  // namespace varnel
