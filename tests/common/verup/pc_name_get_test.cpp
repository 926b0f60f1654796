// PcNameGet and LoginNm against the machine itself: its host name and the
// user the tests run as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/verup/login_nm.h"
#include "common/verup/pc_name_get.h"
#include "platform/files/paths.h"
#include "support/child_process.h"
#include "support/err_log.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class HostNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveErrLog(platform::ProgramFolder()); }
  static std::vector<std::string> Log() { return ErrLogMessages(platform::ProgramFolder()); }
};

TEST_F(HostNamesTest, AreTheHostAndTheProcessOwnerWhole) {
  const std::string host = FirstLine(CommandOutput({"uname", "-n"}));
  EXPECT_EQ(PcNameGet(), host);
  EXPECT_EQ(LoginNm(), FirstLine(CommandOutput({"id", "-un"})));
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace varnel::testing
