// varnel data-send: the shop's data file on the server, plain and archived.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/loopback_ports.h"
#include "support/lzh_readers.h"
#include "support/odbc_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

using DataSendVerbTest = VarnelTest;

// The shop has an in-store server: its data file is borkel.dat.
TEST_F(DataSendVerbTest, SendsTheDataFilePlainOrArchived) {
  // "shop data" is 9 bytes, hence "(9 B)"; the remote name is the shop code 0000100001 under Bak.
  Put("c:\\front\\data\\borkel.dat", "shop data");
  CommandRun plain = Varnel({"data-send"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "sent: Bak/0000100001.dat (9 B)\n");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(ReadFileBytes(Remote("Bak/0000100001.dat")), "shop data");

  // With --lzh the file is archived first and the .lzh is sent. Its size is not checked because it
  // depends on the compression; ExpectReadersSee opens the archive and checks that it holds
  // borkel.dat.
  CommandRun archived = Varnel({"data-send", "--lzh"});
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_NE(archived.out.find("archived: c:\\front\\data\\borkel.dat (9 B)\n"), std::string::npos)
      << archived.out;
  EXPECT_NE(archived.out.find("sent: Bak/0000100001.lzh ("), std::string::npos);
  ExpectReadersSee(Remote("Bak/0000100001.lzh"), {{"borkel.dat", "shop data"}});
  EXPECT_TRUE(Logged().empty());
}

TEST_F(DataSendVerbTest, RefusedConnectionExits1WithTheLoggedLine) {
  Put("c:\\front\\data\\borkel.dat", "shop data");
  // A closed FTP port makes the connect fail: exit 1, nothing on out, the same line in err and as
  // the only line in err.log, and nothing in Bak.
  SqliteExec(Catalog("認証"),
             "update T_ポート管理 set FTPPORT = " + std::to_string(ClosedLoopbackPort()) + ";");
  CommandRun run = Varnel({"data-send"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("varnel(MDBDataSend):FTPサーバに接続できませんでした"), std::string::npos)
      << run.err;
  EXPECT_EQ(Logged(),
            std::vector<std::string>{"varnel(MDBDataSend):FTPサーバに接続できませんでした"});
  EXPECT_TRUE(fs::is_empty(Remote("Bak")));
}

}  // namespace
}  // namespace varnel::testing
