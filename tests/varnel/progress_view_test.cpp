// Progress on the operator's terminal: the bytes of each file archived and
// sent; never on standard error that is no terminal.
#include <gtest/gtest.h>

#include "varnel_fixture.h"

namespace varnel::testing {
namespace {

using ProgressViewTest = VarnelTest;

TEST_F(ProgressViewTest, UploadShowsEachFileArchivedAndSent) {
  Put("c:\\front\\data\\borkel.dat", std::string(3000, 'x'));
  auto terminal = OnTerminal({"data-send", "--lzh"});
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  const std::string& shown = terminal->output();
  EXPECT_NE(shown.find("archived borkel.dat: 2.9 KiB"), std::string::npos) << shown;
  EXPECT_NE(shown.find("sent Bak/0000100001.lzh: "), std::string::npos) << shown;

  CommandRun quiet = Varnel({"data-send", "--lzh"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace varnel::testing
