// The version update against real servers on loopback: the central catalog on
// the SQL Server double, the update files on pyftpdlib and vsftpd, and
// stand-in BorkelCTI programs that are ended and started again.
#include "common/verup/ver_up_treat.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "borkel_cti_fixture.h"
#include "common/central_fixture.h"
#include "common/state/state.h"
#include "ftp/drovik.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "support/child_process.h"
#include "support/elf_fixture.h"
#include "support/err_log.h"
#include "support/ftp_test_servers.h"
#include "support/loopback_ports.h"
#include "support/store_fixture.h"
#include "support/test_certificates.h"
#include "support/version_table_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr char kWin7[] = "PRO_NEW_Win7";
constexpr char kPub[] = "anon_ftp/pub/PRO_NEW";
const char* const kTervinFiles[] = {"TervinTreat.exe", "TervinTreat.new", "TervinTreat.bk1",
                                    "TervinTreat.bk2"};

// A program file whose version ExeVerGet shows as "major.minor.revision".
std::string ProgramBytes(std::uint16_t major, std::uint16_t minor, std::uint16_t revision) {
  ElfLayout layout;
  layout.words = {major, minor, 0, revision};
  return MakeElf(layout);
}

// An SQL literal.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

// The general date text of a file's time, as the system's own tool prints it.
std::string TimeText(const fs::path& file) {
  std::string text = CommandOutput({"date", "-r", file.string(), "+%Y/%m/%d %-H:%M:%S"});
  text = text.substr(0, text.find('\n'));
  return text.ends_with(" 0:00:00") ? text.substr(0, 10) : text;
}

class VerUpTreatTest : public CentralTest {
 protected:
  void SetUp() override {
    previous_folder_ = platform::ProgramFolder();
    folder_ = platform::MapPath("c:\\front\\Brontal");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    platform::OverrideProgramFolder(folder_.string());
    CentralTest::SetUp();
    CreateVersionTable(Versions());
    State().KaiinNo = kStore;
    State().SqlAddress = central_;
    host_ = MachineHostName();
    user_ = MachineUserName();
    Setting("Endpoints", "DefaultUpdateHost", "127.0.0.1");
  }
  void TearDown() override {
    CentralTest::TearDown();
    platform::OverrideProgramFolder(previous_folder_);
  }

  fs::path Versions() const { return Catalog(kVersionCatalog); }
  void Setting(const char* section, const char* key, const std::string& value) {
    platform::WritePrivateProfileString(section, key, value, (folder_ / "BrontalPro.ini").string());
  }
  // The PC's row under its computer name, with these further columns.
  void AddRow(Columns columns, const std::string& host = "") {
    columns.insert(columns.begin(), {{"店舗コード", Quoted(State().KaiinNo)},
                                     {"ホスト名", Quoted(host.empty() ? host_ : host)}});
    InsertVersionRow(Versions(), columns);
  }
  std::string Column(const std::string& name, const std::string& host = "") const {
    auto values = VersionColumn(Versions(), name, State().KaiinNo, host.empty() ? host_ : host);
    return values.size() == 1 ? values[0] : "<" + std::to_string(values.size()) + " rows>";
  }
  // The fallback FTP settings that the central login leaves in the state.
  void UsePyFtp(const PyFtpServer& server) {
    State().FtpPort = std::to_string(server.port());
    State().FtpId = kFtpUser;
    State().FtpPassword = kFtpPassword;
  }
  void UseAnonymous(int port) {
    State().FtpPort = std::to_string(port);
    State().FtpId = "";
    State().FtpPassword = "";
  }
  static void Put(const fs::path& root, const std::string& folder, const std::string& name,
                  const std::string& bytes) {
    WriteFileBytes(root / folder / name, bytes);
  }
  std::string Local(const std::string& name) const { return ReadFileBytes(folder_ / name); }
  bool Exists(const std::string& name) const { return fs::exists(folder_ / name); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      std::string name = entry.path().filename().string();
      // The logs, the settings and the hidden lock file of the update.
      if (name != "err.log" && name != "BrontalPro.ini" && !name.starts_with(".")) {
        names.insert(name);
      }
    }
    return names;
  }
  Lines Log() const { return ErrLogMessages(folder_.string()); }
  // The statements the central server received, without the log rows and
  // the data layer's own choice of catalog.
  Lines Statements() const {
    Lines statements;
    for (const std::string& s : server_->Statements()) {
      if (!s.starts_with("insert into ログテーブル") && !s.starts_with("USE [")) {
        statements.push_back(s);
      }
    }
    return statements;
  }
  std::string Condition() const {
    return std::string(" WHERE 店舗コード='") + kStore + "' and (ホスト名='" + host_ +
           "' or ホスト名='" + user_ + "')";
  }
  void InstallTervinTreat() {
    for (const char* name : kTervinFiles) WriteFileBytes(folder_ / name, "old tool");
  }

  BorkelCtiStandIns stand_ins_;
  std::string previous_folder_;
  fs::path folder_;
  std::string host_, user_;
  Drovik ftp_;
};

TEST_F(VerUpTreatTest, FirstInstallationWritesTheStatementsAndTheRecord) {
  PyFtpServer server;
  UsePyFtp(server);
  const std::string v1 = ProgramBytes(1, 0, 1);
  Put(server.root(), kWin7, "Galdrin", v1);
  Put(server.root(), kWin7, "Hestorn", ProgramBytes(2, 0, 2));
  AddRow({{"CSVerFLG1", "'1'"}, {"CSVerFLG2", "'1'"}, {"CSVerFLG3", "'0'"}});
  InstallTervinTreat();

  VerUpTreat(ftp_, "MAIN");

  // Only the download and the program: no backups yet, TervinTreat gone.
  EXPECT_EQ(Files(), (std::set<std::string>{"Galdrin.new", "Galdrin.exe"}));
  EXPECT_EQ(Local("Galdrin.exe"), v1);
  EXPECT_EQ(Local("Galdrin.new"), v1);
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(Galdrin.exe)"});
  EXPECT_EQ(Column("CSVerFLG1"), "2");
  EXPECT_EQ(Column("CSVerFLG2"), "1");
  EXPECT_EQ(Column("CSVer1"), "1.0.1");
  EXPECT_EQ(Column("CSVer2"), "<NULL>");
  EXPECT_EQ(Column("Tervin_更新日"), "<NULL>");
  const std::string time = TimeText(folder_ / "Galdrin.exe");
  EXPECT_EQ(Column("CSVer1_更新日"), time);
  EXPECT_EQ(Statements(),
            (Lines{"select FtpHost, FtpUser, FTpPsw from バージョン管理テーブル where "
                   "店舗コード='0000100001' and ホスト名='" +
                       host_ + "'",
                   "Select CSVerFLG1 From バージョン管理テーブル" + Condition(),
                   "update バージョン管理テーブル set  CSVerFLG1 = '2'" + Condition(),
                   "Select CSVerFLG3 From バージョン管理テーブル" + Condition(),
                   "update バージョン管理テーブル set  CSVer1 = '1.0.1', CSVer2 = Null, CSVer3 = "
                   "Null, CTI = Null, CSVer1_更新日 = '" +
                       time +
                       "', CSVer2_更新日 = Null, CSVer3_更新日 = Null, CTI_更新日 = Null, "
                       "Tervin_更新日 = Null" +
                       Condition()}));
}

TEST_F(VerUpTreatTest, LaterUpdatesKeepTwoGenerationsOfBackups) {
  PyFtpServer server;
  UsePyFtp(server);
  AddRow({{"CSVerFLG3", "'1'"}});
  std::vector<std::string> versions;
  for (std::uint16_t v = 1; v <= 3; ++v) {
    SCOPED_TRACE(v);
    versions.push_back(ProgramBytes(5, v, 0));
    Put(server.root(), kWin7, "Brontal", versions.back());
    SqliteExec(Versions(), "update バージョン管理テーブル set CSVerFLG3 = '1'");

    VerUpTreat(ftp_, "INIT");

    EXPECT_EQ(Column("CSVerFLG3"), "2");
    EXPECT_EQ(Column("CSVer3"), "5." + std::to_string(v) + ".0");
    EXPECT_EQ(Local("Brontal.exe"), versions.back());
    EXPECT_EQ(Local("Brontal.new"), versions.back());
  }
  EXPECT_EQ(Local("Brontal.bk1"), versions[1]);
  EXPECT_EQ(Local("Brontal.bk2"), versions[0]);
  EXPECT_EQ(Files(),
            (std::set<std::string>{"Brontal.new", "Brontal.exe", "Brontal.bk1", "Brontal.bk2"}));
  EXPECT_EQ(Log(), Lines(3, "VerUpTreat:VerUp成功(Brontal.exe)"));
}

class CallerKindTest : public VerUpTreatTest, public ::testing::WithParamInterface<const char*> {};

// "INIT" keeps Galdrin out of the update and "MAIN" Hestorn; both are still
// recorded. Any other caller updates both.
TEST_P(CallerKindTest, KeepsItsProgramOutButRecordsIt) {
  const std::string kind = GetParam();
  PyFtpServer server;
  UsePyFtp(server);
  Put(server.root(), kWin7, "Galdrin", ProgramBytes(1, 1, 1));
  Put(server.root(), kWin7, "Hestorn", ProgramBytes(2, 2, 2));
  WriteFileBytes(folder_ / "Galdrin.exe", ProgramBytes(1, 0, 0));
  WriteFileBytes(folder_ / "Hestorn.exe", ProgramBytes(2, 0, 0));
  AddRow({{"CSVerFLG1", "'1'"}, {"CSVerFLG2", "'1'"}});

  VerUpTreat(ftp_, kind);

  const bool galdrin = kind != "INIT", hestorn = kind != "MAIN";
  EXPECT_EQ(Column("CSVerFLG1"), galdrin ? "2" : "1");
  EXPECT_EQ(Column("CSVerFLG2"), hestorn ? "2" : "1");
  EXPECT_EQ(Column("CSVer1"), galdrin ? "1.1.1" : "1.0.0");
  EXPECT_EQ(Column("CSVer2"), hestorn ? "2.2.2" : "2.0.0");
  EXPECT_EQ(Exists("Galdrin.new"), galdrin);
  EXPECT_EQ(Exists("Hestorn.new"), hestorn);
  EXPECT_EQ(Column("CSVer1_更新日"), TimeText(folder_ / "Galdrin.exe"));
  EXPECT_EQ(Column("CSVer2_更新日"), TimeText(folder_ / "Hestorn.exe"));
  Lines expected;
  if (galdrin) expected.push_back("VerUpTreat:VerUp成功(Galdrin.exe)");
  if (hestorn) expected.push_back("VerUpTreat:VerUp成功(Hestorn.exe)");
  EXPECT_EQ(Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CallerKindTest, ::testing::Values("INIT", "MAIN", "init"));

// Without all three FTP settings of its own row (matched by the computer name
// only), the PC takes the update host with the central login's FTP settings.
TEST_F(VerUpTreatTest, IncompleteOrMissingFtpRowFallsBackToTheUpdateHost) {
  const struct {
    const char* what;
    Columns row;
    bool under_user_name;
  } cases[] = {
      {"no row of the computer name", {}, true},
      {"password Null",
       {{"FtpHost", "'127.0.0.1'"}, {"FtpUser", "'x'"}, {"FTpPsw", "NULL"}},
       false},
      {"user empty", {{"FtpHost", "'127.0.0.1'"}, {"FtpUser", "''"}, {"FTpPsw", "'pw'"}}, false},
  };
  PyFtpServer server;
  UsePyFtp(server);
  Put(server.root(), kWin7, "Galdrin", ProgramBytes(1, 2, 3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SqliteExec(Versions(), "delete from バージョン管理テーブル");
    Columns row = c.row;
    row.push_back({"CSVerFLG1", "'1'"});
    const std::string host = c.under_user_name ? user_ : host_;
    AddRow(row, host);
    RemoveErrLog(folder_.string());

    VerUpTreat(ftp_, "MAIN");

    EXPECT_EQ(Column("CSVerFLG1", host), "2");
    EXPECT_EQ(Column("CSVer1", host), "1.2.3");
    EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(Galdrin.exe)"});
  }
}

// The public folder on the host of that name, the Windows 7 folder on any
// other host, the update host included.
TEST_F(VerUpTreatTest, TheHostDecidesTheRemoteFolder) {
  VsftpdServer server;
  UseAnonymous(server.port());
  Put(server.root(), kWin7, "Hestorn", ProgramBytes(7, 0, 0));
  Put(server.root(), kPub, "Hestorn", ProgramBytes(8, 0, 0));
  for (const char* pub_host : {"", "127.0.0.2", "127.0.0.1"}) {
    SCOPED_TRACE(pub_host);
    Setting("Endpoints", "PubFolderHost", pub_host);
    SqliteExec(Versions(), "delete from バージョン管理テーブル");
    AddRow({{"CSVerFLG2", "'1'"}});

    VerUpTreat(ftp_, "INIT");

    EXPECT_EQ(Column("CSVer2"), std::string(pub_host) == "127.0.0.1" ? "8.0.0" : "7.0.0");
  }
}

// FTP over TLS as the settings file says: "require" downloads from a server
// whose certificate the CA file vouches for, over encrypted connections, and
// refuses a server without TLS.
TEST_F(VerUpTreatTest, FtpTlsSettingEncryptsOrRefuses) {
  Setting("Endpoints", "FtpTls", "require");
  Setting("Endpoints", "FtpCaFile", Certificates().ca.string());
  VsftpdServer tls("127.0.0.1", 0, Certificates().signed_by_ca);
  UseAnonymous(tls.port());
  Put(tls.root(), kWin7, "Hestorn", ProgramBytes(7, 0, 1));
  AddRow({{"CSVerFLG2", "'1'"}});

  VerUpTreat(ftp_, "INIT");

  EXPECT_EQ(Column("CSVer2"), "7.0.1");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(Hestorn.exe)"});
  const std::string seen = tls.Log();
  EXPECT_NE(seen.find("\"PROT P\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("SSL version: "), std::string::npos) << seen;

  RemoveErrLog(folder_.string());
  VsftpdServer plain;
  UseAnonymous(plain.port());
  VerUpTreat(ftp_, "INIT");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:FTPサーバに接続できませんでした"});
  EXPECT_EQ(plain.Log().find("\"USER "), std::string::npos) << "no login in clear";
}

bool CanListenOn(const std::string& address, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// The PC's own row names its server, reached on the FTP port 21: here a
// loopback address of the test's own, where binding that port is allowed.
TEST_F(VerUpTreatTest, ThePcsOwnFtpRowIsReachedOnPort21) {
  const std::string address = "127.13." + std::to_string(::getpid() % 250 + 1) + ".21";
  if (!CanListenOn(address, 21)) GTEST_SKIP() << "port 21 cannot be bound here";
  VsftpdServer server(address, 21);
  Put(server.root(), kPub, "Galdrin", ProgramBytes(4, 5, 6));
  Setting("Endpoints", "PubFolderHost", address);
  // The fallback would fail: there is no FTP port from the central login.
  State().FtpPort = "";
  AddRow({{"FtpHost", Quoted(address)},
          {"FtpUser", "'anonymous'"},
          {"FTpPsw", "'shop@example'"},
          {"CSVerFLG1", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_EQ(Column("CSVer1"), "4.5.6");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(Galdrin.exe)"});
}

TEST_F(VerUpTreatTest, RefusedConnectionStillRecordsTheInstalledPrograms) {
  UseAnonymous(ClosedLoopbackPort());
  WriteFileBytes(folder_ / "Galdrin.exe", ProgramBytes(1, 0, 9));
  InstallTervinTreat();
  AddRow({{"CSVerFLG1", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_EQ(Log(), Lines{"VerUpTreat:FTPサーバに接続できませんでした"});
  EXPECT_EQ(Column("CSVerFLG1"), "1");
  EXPECT_EQ(Column("CSVer1"), "1.0.9");
  EXPECT_EQ(Column("CSVer1_更新日"), TimeText(folder_ / "Galdrin.exe"));
  // Not connected: TervinTreat stays, and so its time is recorded.
  EXPECT_EQ(Column("Tervin_更新日"), TimeText(folder_ / "TervinTreat.exe"));
  EXPECT_TRUE(Exists("TervinTreat.bk2"));
}

// An error before the FTP connection ends the run at once: the line ends with
// the empty stage text after a blank, and no record is written.
TEST_F(VerUpTreatTest, EarlyErrorsEndTheRunWithoutRecord) {
  WriteFileBytes(folder_ / "Galdrin.exe", ProgramBytes(1, 0, 9));
  AddRow({{"CSVerFLG1", "'1'"}});

  State().FtpPort = "";  // no central login: the fallback port is no number
  VerUpTreat(ftp_, "MAIN");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:型が一致しません。 "});
  EXPECT_EQ(Column("CSVer1"), "<NULL>");

  RemoveErrLog(folder_.string());
  State().SqlAddress = "127.0.0.1," + std::to_string(ClosedLoopbackPort());
  VerUpTreat(ftp_, "MAIN");
  Lines log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].starts_with("Kelvar(SqlConnect):" + State().SqlAddress + " ")) << log[0];
  EXPECT_TRUE(log[1].starts_with("VerUpTreat:")) << log[1];
  EXPECT_TRUE(log[1].ends_with(" ")) << log[1];
  EXPECT_EQ(Column("CSVer1"), "<NULL>");
}

// A server whose listing names more bytes than it sends (here a link, listed
// with the size of the link): the download counts as cut short.
TEST_F(VerUpTreatTest, ADownloadCutShortLeavesTheProgramAndItsFlag) {
  VsftpdServer server;
  UseAnonymous(server.port());
  const std::string target = "galdrin-build-whose-listing-names-more-bytes-than-it-holds";
  Put(server.root(), kWin7, target, "MZ cut");
  fs::create_symlink(target, server.root() / kWin7 / "Galdrin");
  Put(server.root(), kWin7, "Brontal", ProgramBytes(3, 3, 3));
  const std::string installed = ProgramBytes(1, 0, 0);
  WriteFileBytes(folder_ / "Galdrin.exe", installed);
  AddRow({{"CSVerFLG1", "'1'"}, {"CSVerFLG3", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  // Downloaded, refused and deleted.
  EXPECT_FALSE(Exists("Galdrin.new"));
  EXPECT_EQ(Local("Galdrin.exe"), installed);
  EXPECT_FALSE(Exists("Galdrin.bk1"));
  EXPECT_EQ(Column("CSVerFLG1"), "1");
  EXPECT_EQ(Column("CSVer1"), "1.0.0");
  // The other programs are still handled.
  EXPECT_EQ(Column("CSVerFLG3"), "2");
  EXPECT_EQ(Log(), (Lines{"VerUpTreat:更新できませんでした(Galdrin.exe)",
                          "VerUpTreat:VerUp成功(Brontal.exe)"}));
}

TEST_F(VerUpTreatTest, ADigestBesideTheProgramMustMatch) {
  PyFtpServer server;
  UsePyFtp(server);
  const std::string program = ProgramBytes(6, 0, 1);
  Put(server.root(), kWin7, "Hestorn", program);
  // As sha256sum writes it, beside the program.
  const std::string digest =
      CommandOutput({"sha256sum", (server.root() / kWin7 / "Hestorn").string()}).substr(0, 64);
  const std::string other = std::string(64, 'e');
  const struct {
    const char* what;
    const char* require;
    std::string sum;  // empty: no digest file
    bool installed;
  } cases[] = {
      {"digest of another file", "0", other + "  Hestorn\n", false},
      {"matching digest", "1", digest + "  Hestorn\n", true},
      {"no digest, none required", "0", "", true},
      {"no digest, one required", "1", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Setting("VerUp", "RequireChecksum", c.require);
    fs::remove(server.root() / kWin7 / "Hestorn.sha256");
    if (!c.sum.empty()) Put(server.root(), kWin7, "Hestorn.sha256", c.sum);
    SqliteExec(Versions(), "delete from バージョン管理テーブル");
    AddRow({{"CSVerFLG2", "'1'"}});

    VerUpTreat(ftp_, "INIT");

    EXPECT_EQ(Exists("Hestorn.exe"), c.installed);
    EXPECT_EQ(Exists("Hestorn.new"), c.installed) << "a refused download is deleted";
    EXPECT_EQ(Column("CSVerFLG2"), c.installed ? "2" : "1");
    EXPECT_EQ(Log(), Lines{c.installed ? "VerUpTreat:VerUp成功(Hestorn.exe)"
                                       : "VerUpTreat:更新できませんでした(Hestorn.exe)"});
    // The digest file is not left behind.
    EXPECT_FALSE(Exists("Hestorn.new.sha256"));
  }
}

TEST_F(VerUpTreatTest, AStoreCodeWithAnApostropheFindsItsOwnRow) {
  PyFtpServer server;
  UsePyFtp(server);
  Put(server.root(), kWin7, "Galdrin", ProgramBytes(1, 2, 3));
  State().KaiinNo = "00001'0001";
  AddRow({{"CSVerFLG1", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_EQ(Column("CSVerFLG1"), "2");
  EXPECT_EQ(Column("CSVer1"), "1.2.3");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(Galdrin.exe)"});
}

// BorkelCTI: the running program is ended, replaced and started again.
class BorkelCtiUpdateTest : public VerUpTreatTest {
 protected:
  void SetUp() override {
    VerUpTreatTest::SetUp();
    UsePyFtp(server_);
    State().CtiFlg = "1";
    stand_ins_.Watch(folder_);
  }
  // The installed program, running.
  pid_t RunInstalled(const std::string& name = "BorkelCTI.exe") {
    InstallProgram(BorkelCtiStandIns::Program(1), folder_ / name);
    return stand_ins_.Start(folder_ / name);
  }
  void OfferVersion2() {
    InstallProgram(BorkelCtiStandIns::Program(2), server_.root() / kWin7 / "BorkelCTI.exe");
  }

  PyFtpServer server_;
};

TEST_F(BorkelCtiUpdateTest, EndsReplacesAndRestartsTheProgram) {
  const pid_t old = RunInstalled();
  OfferVersion2();
  AddRow({{"CTIFLG", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_TRUE(stand_ins_.Ended(old));
  const std::vector<pid_t> started = stand_ins_.StartedIn(folder_, 2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], old);
  EXPECT_TRUE(BorkelCtiStandIns::Runs(started[1], folder_ / "BorkelCTI.exe"));
  EXPECT_EQ(Local("BorkelCTI.exe"), ReadFileBytes(BorkelCtiStandIns::Program(2)));
  EXPECT_EQ(Local("BorkelCTI.bk1"), ReadFileBytes(BorkelCtiStandIns::Program(1)));
  EXPECT_EQ(Column("CTIFLG"), "2");
  EXPECT_EQ(Column("CTI"), BorkelCtiStandIns::VersionText(2));
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(BorkelCTI.exe)"});
}

class BorkelCtiFailedDownloadTest : public BorkelCtiUpdateTest,
                                    public ::testing::WithParamInterface<const char*> {};

// The program ended for its update runs again when the update fails, from
// its Windows name or, for a Linux build, the name without the extension.
TEST_P(BorkelCtiFailedDownloadTest, RestartsTheInstalledProgram) {
  const std::string name = GetParam();
  const pid_t old = RunInstalled(name);
  Put(server_.root(), kWin7, "Brontal", ProgramBytes(3, 0, 1));
  AddRow({{"CTIFLG", "'1'"}, {"CSVerFLG3", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_TRUE(stand_ins_.Ended(old));
  const std::vector<pid_t> started = stand_ins_.StartedIn(folder_, 2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_TRUE(BorkelCtiStandIns::Runs(started[1], folder_ / name));
  EXPECT_EQ(Local(name), ReadFileBytes(BorkelCtiStandIns::Program(1)));
  EXPECT_EQ(Column("CTIFLG"), "1");
  EXPECT_EQ(Column("CSVerFLG3"), "2");
  EXPECT_EQ(Log(), (Lines{"VerUpTreat:更新できませんでした(BorkelCTI.exe)",
                          "VerUpTreat:VerUp成功(Brontal.exe)"}));
}

INSTANTIATE_TEST_SUITE_P(Names, BorkelCtiFailedDownloadTest,
                         ::testing::Values("BorkelCTI.exe", "BorkelCTI"));

// The CTI flag is read as a number: " 1" updates, a text that is no number
// ends the run before the program is touched. The other flags are texts:
// " 1" leaves Brontal alone.
TEST_F(BorkelCtiUpdateTest, TheFlagIsANumber) {
  OfferVersion2();
  Put(server_.root(), kWin7, "Brontal", ProgramBytes(3, 0, 1));

  const pid_t old = RunInstalled();
  AddRow({{"CTIFLG", "'x'"}, {"CSVerFLG3", "'1'"}});
  VerUpTreat(ftp_, "MAIN");
  EXPECT_EQ(Log(), Lines{"VerUpTreat:型が一致しません。 VerUpTreat:PRO_NEW_Win7/BorkelCTI.exe"});
  EXPECT_TRUE(stand_ins_.Running(old));
  EXPECT_EQ(Column("CSVerFLG3"), "1");
  EXPECT_EQ(Column("CTI"), "<NULL>");

  RemoveErrLog(folder_.string());
  SqliteExec(Versions(), "update バージョン管理テーブル set CTIFLG = ' 1', CSVerFLG3 = ' 1'");
  VerUpTreat(ftp_, "MAIN");
  EXPECT_TRUE(stand_ins_.Ended(old));
  EXPECT_EQ(Column("CTIFLG"), "2");
  EXPECT_EQ(Column("CSVerFLG3"), " 1");
  EXPECT_FALSE(Exists("Brontal.new"));
  EXPECT_EQ(Log(), Lines{"VerUpTreat:VerUp成功(BorkelCTI.exe)"});
}

TEST_F(BorkelCtiUpdateTest, WithoutTheCtiProgramItIsOnlyRecorded) {
  State().CtiFlg = "0";
  OfferVersion2();
  const pid_t old = RunInstalled();
  AddRow({{"CTIFLG", "'1'"}});

  VerUpTreat(ftp_, "MAIN");

  EXPECT_TRUE(stand_ins_.Running(old));
  EXPECT_EQ(Column("CTIFLG"), "1");
  EXPECT_EQ(Column("CTI"), BorkelCtiStandIns::VersionText(1));
  EXPECT_EQ(Column("CTI_更新日"), TimeText(folder_ / "BorkelCTI.exe"));
  for (const std::string& s : Statements()) EXPECT_EQ(s.find("Select CTIFLG"), std::string::npos);
  EXPECT_TRUE(Log().empty());
}

// Brontal's program file cannot be replaced. Before BorkelCTI's update that
// ends the run; after it, only Brontal's update, whose flag stays for the
// next run, and the record is still written.
TEST_F(BorkelCtiUpdateTest, AReadOnlyBrontalAfterTheCtiUpdateDoesNotEndTheRun) {
  OfferVersion2();
  Put(server_.root(), kWin7, "Brontal", ProgramBytes(3, 0, 2));
  const std::string old_brontal = ProgramBytes(3, 0, 1);
  const std::string stage = "VerUpTreat:PRO_NEW_Win7/Brontal";
  for (const char* cti : {"0", "1"}) {
    SCOPED_TRACE(cti);
    State().CtiFlg = cti;
    fs::remove(folder_ / "Brontal.exe");
    WriteFileBytes(folder_ / "Brontal.exe", old_brontal);
    ::chmod((folder_ / "Brontal.exe").c_str(), 0444);
    InstallTervinTreat();
    RunInstalled();
    SqliteExec(Versions(), "delete from バージョン管理テーブル");
    AddRow({{"CTIFLG", "'1'"}, {"CSVerFLG3", "'1'"}});
    RemoveErrLog(folder_.string());

    VerUpTreat(ftp_, "MAIN");

    const bool after_cti = std::string(cti) == "1";
    EXPECT_EQ(Local("Brontal.exe"), old_brontal);
    EXPECT_EQ(Column("CSVerFLG3"), "1");
    Lines expected;
    if (after_cti) expected.push_back("VerUpTreat:VerUp成功(BorkelCTI.exe)");
    expected.push_back("VerUpTreat:書き込みできません。 " + stage);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Exists("TervinTreat.exe"), !after_cti);
    EXPECT_EQ(Column("CSVer3"), after_cti ? "3.0.1" : "<NULL>");
    EXPECT_EQ(Column("CTI"), after_cti ? BorkelCtiStandIns::VersionText(2) : "<NULL>");
  }
}

}  // namespace
}  // namespace varnel::testing
