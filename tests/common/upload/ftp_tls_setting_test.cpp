// The uploads and the FTP login test take FTP over TLS from the settings
// file (Endpoints/FtpTls, FtpCaFile), judged by what the server saw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/state/state.h"
#include "common/upload/ftp_connect.h"
#include "common/upload/mdb_data_send.h"
#include "platform/files/paths.h"
#include "platform/text/variant.h"
#include "support/test_certificates.h"
#include "upload_fixture.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::Certificates;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::kFtpPassword;
using testing::kFtpUser;
using testing::PyFtpServer;
using testing::ReadFileBytes;

// The in-store data file that SetUp writes on the test's drive. MDBDataSend sends it while SvDb
// holds an address.
constexpr char kDat[] = "c:\\front\\data\\borkel.dat";

// Runs uploads against tls_server_, a second server that offers TLS with a certificate signed by
// the test CA. The inherited server_ refuses AUTH TLS, as the second test counts.
class FtpTlsSettingTest : public testing::UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    // The base SetUp creates Bak only under server_'s root, so the TLS server needs its own.
    fs::create_directories(tls_server_.root() / "Bak");
    Put(kDat, "in-store data");
    // A non-empty SvDb makes the upload send the .dat file as Bak/<member number>.dat instead of
    // the two backups.
    State().SvDb = "127.0.0.10";
  }

  void Settings(const std::string& endpoints) {
    // Replaces the settings file on each call, with CRLF line ends. An empty argument leaves
    // [Endpoints] without keys, so every setting takes its default.
    testing::WriteFileBytes(fs::path(platform::ProgramFolder()) / "BrontalPro.ini",
                            "[Endpoints]\r\n" + endpoints);
  }

  static int Count(const std::vector<std::string>& commands, const std::string& command) {
    // Whole-command match: "AUTH TLS" counts only commands spelled exactly so.
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
  }

  // Built as a member, so it already runs and has a root when SetUp creates Bak in it.
  PyFtpServer tls_server_{Certificates().signed_by_ca};
};

TEST_F(FtpTlsSettingTest, UploadsEncryptAsTheSettingsFileSays) {
  // The "require" and "off" cases also name the CA file, so tls_server_'s certificate can be
  // checked.
  const std::string ca = "FtpCaFile=" + Certificates().ca.string() + "\r\n";
  const struct {
    std::string settings;
    bool encrypted;
  } cases[] = {
      {"", true},  // "try" by default
      {"FtpTls=require\r\n" + ca, true},
      {"FtpTls=off\r\n" + ca, false},
  };
  // The base SetUp pointed FtpPort at server_. The uploads here go to tls_server_.
  State().FtpPort = std::to_string(tls_server_.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    Settings(c.settings);
    // The server's counters add up over all cases, so each case takes them first and checks only
    // the difference.
    const int connections = tls_server_.Connections();
    const int encrypted_control = tls_server_.TlsControlConnections();
    const int encrypted_data = tls_server_.TlsDataConnections();
    // Removes the previous case's upload, so the read below proves this case wrote the file.
    fs::remove(tls_server_.root() / "Bak" / "0000012345.dat");

    MDBDataSend(ftp_);
    EXPECT_EQ(ReadFileBytes(tls_server_.root() / "Bak" / "0000012345.dat"), "in-store data");
    EXPECT_THAT(Logged(), IsEmpty());
    const int logins = tls_server_.Connections() - connections;
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(tls_server_.TlsControlConnections() - encrypted_control, c.encrypted ? logins : 0);
    // One file is sent, so one data connection, encrypted only when the case expects TLS.
    EXPECT_EQ(tls_server_.TlsDataConnections() - encrypted_data, c.encrypted ? 1 : 0);
  }
  // Two: the default case and "require" each asked for TLS once, and "off" never did.
  EXPECT_EQ(Count(tls_server_.Commands(), "AUTH TLS"), 2);
}

TEST_F(FtpTlsSettingTest, RequireRefusesAServerWithoutTlsAndTryGoesOnInClear) {
  Settings("FtpTls=require\r\n");
  // server_ refuses AUTH TLS, and FtpConnect does not take FtpPort, so the object is pointed at it
  // directly.
  ftp_.RemotePort(server_.port());
  MDBDataSend(ftp_);
  // Under "require" with no TLS on offer, the upload stops at connecting, logs one line and stores
  // nothing.
  EXPECT_THAT(Logged(), ElementsAre("BrontalPro(MDBDataSend):FTPサーバに接続できませんでした"));
  EXPECT_THAT(FilesInRemote("Bak"), IsEmpty());
  EXPECT_EQ(FtpConnect(ftp_, "127.0.0.1", kFtpUser, kFtpPassword), platform::Variant(false));

  Settings("FtpTls=try\r\n");
  ClearLog();
  // Under "try" the refused AUTH TLS is passed over and the login goes on in clear.
  EXPECT_EQ(FtpConnect(ftp_, "127.0.0.1", kFtpUser, kFtpPassword), platform::Variant(true));
  MDBDataSend(ftp_);
  EXPECT_THAT(Logged(), IsEmpty());
  EXPECT_THAT(FilesInRemote("Bak"), ElementsAre("0000012345.dat"));
  // AUTH TLS went to the server each time and was refused; nothing else
  // was sent before TLS was refused under "require".
  EXPECT_EQ(Count(server_.Commands(), "AUTH TLS"), 4);
  // Two USER commands, from the FtpConnect and the upload under "try". Under "require" none were
  // sent, while AUTH TLS was sent four times, twice under each setting.
  EXPECT_EQ(Count(server_.Commands(), "USER " + std::string(kFtpUser)), 2);
}

}  // namespace
}  // namespace varnel
