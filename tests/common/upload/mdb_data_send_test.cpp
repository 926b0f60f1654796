// The FTP login test and the data uploads against a real FTP server.
#include "common/upload/mdb_data_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/state/state.h"
#include "common/upload/ftp_connect.h"
#include "support/lzh_readers.h"
#include "upload_fixture.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::ExpectReadersSee;
using ::testing::IsEmpty;
using testing::kFtpPassword;
using testing::kFtpUser;
using testing::ReadFileBytes;

// The two backups are sent only while SvDb is empty. They arrive as <member number>.mdb and
// <member number>_2.mdb.
constexpr char kDat[] = "c:\\front\\data\\borkel.dat";
constexpr char kTervin[] = "c:\\front\\data\\m_tervin97.bak";
constexpr char kTervin2[] = "c:\\front\\data\\m_tervin97_2.bak";

// The explicit length keeps the embedded NUL: 8 + 1 + 4 + 1 + 2 = 16 bytes. With 0xff and CRLF in
// them, the bytes show that image mode changes nothing.
const std::string kDatBytes("in-store\0data\xff\r\n", 16);

std::string Filler(char c, std::size_t n) {
  std::string s;
  // Offsets repeat every 7 bytes. For c = 'a': i = 0..6 gives 0,1,4,2,2,4,1, so "abeccebabecc...".
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(c + (i * i) % 7));
  return s;
}

class FtpConnectTest : public testing::UploadTest {};

TEST_F(FtpConnectTest, TellsWhetherTheLoginWorksAndLogsOutAgain) {
  const struct {
    const char* user;
    const char* password;
    bool works;
  } cases[] = {
      {kFtpUser, kFtpPassword, true},
      {kFtpUser, "wrong", false},
      {"nobody", kFtpPassword, false},
  };
  // Each case makes one login and is checked on its own.
  for (const auto& c : cases) {
    // FtpConnect does not take its port from FtpPort, so the object is pointed at server_ before
    // every call.
    ftp_.RemotePort(server_.port());
    platform::Variant result = FtpConnect(ftp_, "127.0.0.1", c.user, c.password);
    EXPECT_EQ(result, platform::Variant(c.works)) << c.user << "/" << c.password;
    // A zero handle after each call, whether the login worked or not, shows the session was
    // closed.
    EXPECT_EQ(ftp_.hFTP(), 0u);
    EXPECT_TRUE(ftp_.PassiveFlag());
  }
  // Three connections: each case reached the server once, failed logins included.
  EXPECT_EQ(server_.Connections(), 3);
  EXPECT_THAT(Logged(), IsEmpty());
}

TEST_F(FtpConnectTest, AFreshObjectKeepsItsOwnPortWhateverFtpPortHolds) {
  // FtpPort names the test server; the fresh object's port stays 21.
  Drovik fresh;
  // With port 21 the call never reaches the test server. It still answers with a Boolean Variant.
  platform::Variant result = FtpConnect(fresh, "127.0.0.1", kFtpUser, kFtpPassword);
  EXPECT_EQ(result.type(), platform::Variant::Type::Boolean);
  EXPECT_EQ(fresh.RemotePort(), 21);
  EXPECT_EQ(server_.Connections(), 0);
}

class MDBDataSendTest : public testing::UploadTest {
 protected:
  // Sizes 16, 200000 and 3000 bytes, so the two backups differ in size and content.
  void PutDataFiles() {
    Put(kDat, kDatBytes);
    Put(kTervin, Filler('a', 200000));
    Put(kTervin2, Filler('A', 3000));
  }
};

TEST_F(MDBDataSendTest, SendsTheFilesOfTheShopsKindAsTheyAre) {
  PutDataFiles();
  // An in-store server is set: only the .dat file goes up.
  State().SvDb = "127.0.0.10";
  MDBDataSend(ftp_);
  EXPECT_EQ(ReadFileBytes(Remote("Bak/0000012345.dat")), kDatBytes);

  // No in-store server: both backups go up under the member number, the second with _2.
  State().SvDb = "";
  MDBDataSend(ftp_);
  EXPECT_EQ(ReadFileBytes(Remote("Bak/0000012345.mdb")), ReadFileBytes(Local(kTervin)));
  EXPECT_EQ(ReadFileBytes(Remote("Bak/0000012345_2.mdb")), ReadFileBytes(Local(kTervin2)));

  std::vector<std::string> stored;
  for (const std::string& command : server_.Commands()) {
    // Keeps only the transfer types and the stores, in the order the server got them.
    if (command.rfind("STOR", 0) == 0 || command == "TYPE I" || command == "TYPE A") {
      stored.push_back(command);
    }
  }
  // Image mode; the remote names as the transport spells them from the
  // login folder.
  EXPECT_THAT(stored,
              ElementsAre("TYPE I", EndsWith("Bak/0000012345.dat"), "TYPE I",
                          EndsWith("Bak/0000012345.mdb"), EndsWith("Bak/0000012345_2.mdb")));
  // The upload leaves no log lines and the handle closed.
  EXPECT_THAT(Logged(), IsEmpty());
  EXPECT_EQ(ftp_.hFTP(), 0u);
}

// Each case sets up one failure, then checks the logged lines and the files that still reached
// Bak.
TEST_F(MDBDataSendTest, EachFailureIsLoggedWithItsText) {
  const struct {
    const char* name;
    const char* sv_db;
    // The first two cases show that one backup failing does not stop the other from being sent.
    const char* missing;  // a data file removed first
    bool refuse;          // connections refused
    const char* port;     // FtpPort when not the server's
    const char* kaiin_no;
    std::vector<std::string> logged;
    std::vector<std::string> sent;
  } cases[] = {
      {"first backup missing",
       "",
       kTervin,
       false,
       nullptr,
       nullptr,
       {"BrontalPro(MDBDataSend):送信できませんでした(m_tervin97.bak)"},
       {"0000012345_2.mdb"}},
      {"second backup missing",
       "",
       kTervin2,
       false,
       nullptr,
       nullptr,
       {"BrontalPro(MDBDataSend):送信できませんでした(m_tervin97_2.bak)"},
       {"0000012345.mdb"}},
      {"data file missing",
       "SV",
       kDat,
       false,
       nullptr,
       nullptr,
       {"BrontalPro(MDBDataSend):送信できませんでした(borkel.dat)"},
       {}},
      {"no connection",
       "",
       nullptr,
       true,
       nullptr,
       nullptr,
       {"BrontalPro(MDBDataSend):FTPサーバに接続できませんでした"},
       {}},
      {"empty port",
       "",
       nullptr,
       false,
       "",
       nullptr,
       {"BrontalPro(MDBDataSend):型が一致しません。"},
       {}},
      {"port no number",
       "SV",
       nullptr,
       false,
       "ftp",
       nullptr,
       {"BrontalPro(MDBDataSend):型が一致しません。"},
       {}},
      {"member number that names other files",
       "",
       nullptr,
       false,
       nullptr,
       "1 ../x",
       {"BrontalPro(MDBDataSend):プロシージャの呼び出し、または引数が不正です。"},
       {}},
  };
  // Every case starts from an empty Bak and all three data files, so no case sees another's
  // results.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Remote("Bak"));
    fs::create_directories(Remote("Bak"));
    PutDataFiles();
    if (c.missing) fs::remove(Local(c.missing));
    // "SV" is any non-empty address, which picks the .dat path.
    State().SvDb = c.sv_db;
    State().FtpPort = c.port ? c.port : std::to_string(server_.port());
    // "1 ../x" would name a remote file outside Bak. The upload refuses it with the
    // invalid-argument line and sends nothing.
    State().KaiinNo = c.kaiin_no ? c.kaiin_no : kKaiinNo;
    // Comes after the FtpPort line, so the closed port overrides the server's.
    if (c.refuse) RefuseConnections();
    const int connections = server_.Connections();
    MDBDataSend(ftp_);
    EXPECT_EQ(Logged(), c.logged);
    EXPECT_EQ(FilesInRemote("Bak"), c.sent);
    // A refused port, a port that is no number, or a bad member number must fail before any login
    // reaches server_.
    if (c.refuse || c.port || c.kaiin_no) {
      EXPECT_EQ(server_.Connections(), connections);
    }
    // Clears err.log, so the next case's Logged() holds only its own lines.
    ClearLog();
  }
}

class MDBDataSendLzhTest : public MDBDataSendTest {};

// Packs the backups into <member number>.lzh under c:\temp, sends it to Bak and keeps the local
// copy.
TEST_F(MDBDataSendLzhTest, SendsOneArchiveOfTheShopsFilesAndKeepsIt) {
  PutDataFiles();
  // c:\temp is missing at first, so the run must create it.
  ASSERT_FALSE(fs::exists(Local("c:\\temp")));
  State().SvDb = "";
  MDBDataSend_LZH(ftp_);
  EXPECT_THAT(Logged(), IsEmpty());
  ExpectReadersSee(Remote("Bak/0000012345.lzh"),
                   {{"m_tervin97.bak", ReadFileBytes(Local(kTervin))},
                    {"m_tervin97_2.bak", ReadFileBytes(Local(kTervin2))}});
  // The server's file equals the kept local archive byte for byte.
  EXPECT_EQ(ReadFileBytes(Remote("Bak/0000012345.lzh")),
            ReadFileBytes(Local("c:\\temp\\0000012345.lzh")));
  EXPECT_THAT(server_.Commands(), Contains("TYPE I"));

  // A second run packs into the same archive: one file in c:\temp.
  Put(kTervin, "changed");
  MDBDataSend_LZH(ftp_);
  // The second run overwrote the archive in place rather than adding a second file.
  EXPECT_THAT(FilesIn("c:\\temp"), ElementsAre("0000012345.lzh"));
  ExpectReadersSee(
      Remote("Bak/0000012345.lzh"),
      {{"m_tervin97.bak", "changed"}, {"m_tervin97_2.bak", ReadFileBytes(Local(kTervin2))}});
  EXPECT_THAT(Logged(), IsEmpty());
}

TEST_F(MDBDataSendLzhTest, WithAnInStoreServerTheArchiveHoldsTheDataFile) {
  PutDataFiles();
  // With an in-store server set, the archive holds only the data file.
  State().SvDb = "127.0.0.10";
  MDBDataSend_LZH(ftp_);
  EXPECT_THAT(Logged(), IsEmpty());
  ExpectReadersSee(Remote("Bak/0000012345.lzh"), {{"borkel.dat", kDatBytes}});
}

// Each case checks the one logged line, whether the archive stayed in c:\temp, and that nothing
// reached Bak.
TEST_F(MDBDataSendLzhTest, EachFailureIsLoggedWithItsText) {
  const struct {
    const char* name;
    const char* missing;
    bool refuse;
    bool no_remote_folder;
    const char* port;
    std::string logged;
    bool archive_left;
  } cases[] = {
      {"file missing", kTervin2, false, false, nullptr,
       "BrontalPro(MDBDataSend_LZH):圧縮に失敗しました。", false},
      {"no connection", nullptr, true, false, nullptr,
       "BrontalPro(MDBDataSend_LZH):FTPサーバに接続できませんでした", true},
      {"not sent", nullptr, false, true, nullptr,
       "BrontalPro(MDBDataSend_LZH):送信できませんでした", true},
      {"empty port", nullptr, false, false, "", "BrontalPro(MDBDataSend_LZH):型が一致しません。",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing c:\temp each round lets archive_left reflect this case alone.
    fs::remove_all(Local("c:\\temp"));
    fs::remove_all(Remote("Bak"));
    // Without a Bak folder on the server, the store fails after the login.
    if (!c.no_remote_folder) fs::create_directories(Remote("Bak"));
    PutDataFiles();
    if (c.missing) fs::remove(Local(c.missing));
    State().FtpPort = c.port ? c.port : std::to_string(server_.port());
    if (c.refuse) RefuseConnections();
    const int connections = server_.Connections();
    MDBDataSend_LZH(ftp_);
    EXPECT_THAT(Logged(), ElementsAre(c.logged));
    // The archive is left in every case except "file missing", so packing comes before connecting.
    // A missing file stops the run before any archive exists.
    EXPECT_EQ(fs::exists(Local("c:\\temp\\0000012345.lzh")), c.archive_left);
    EXPECT_FALSE(fs::exists(Remote("Bak/0000012345.lzh")));
    // In the "not sent" case a login does happen. The other failures never reach server_.
    if (c.missing || c.refuse || c.port) {
      EXPECT_EQ(server_.Connections(), connections);
    }
    ClearLog();
  }
}

}  // namespace
}  // namespace varnel
