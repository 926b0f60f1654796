// varnel ftp-check with FTP over TLS required: a server without TLS is
// refused, and the operator reads which server, why, and what to do.
#include <gtest/gtest.h>

#include <string>

#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

using FtpCheckTlsTest = VarnelTest;

TEST_F(FtpCheckTlsTest, RequireNamesTheServerAndTheCauseOfTheRefusal) {
  Setting("Endpoints", "FtpTls", "require");
  CommandRun run = Varnel({"ftp-check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("FTP: FTP over TLS with 127.0.0.1:" + std::to_string(ftp_.port()) +
                         " failed: the server refused TLS (\"500 Command \"AUTH\" not "
                         "understood.\"), which FtpTls=require asks for. FtpTls=try goes on "
                         "in clear with a server without TLS."),
            std::string::npos)
      << run.err;
  ExpectNoPassword(run);
  EXPECT_EQ(ftp_.Connections(), 1);

  Setting("Endpoints", "FtpTls", "try");
  CommandRun clear = Varnel({"ftp-check"});
  EXPECT_EQ(clear.status, 0) << clear.err;
  EXPECT_EQ(ftp_.Connections(), 2);
}

}  // namespace
}  // namespace varnel::testing
