// Looking for the store system's windows by their titles, on a virtual
// display with windows of our own test program.
#include "common/app_window_check.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/windows/message_pump.h"
#include "window_programs.h"

namespace varnel {
namespace {

class AppWindowCheckTest : public testing::WindowProgramsTest {
 protected:
  void TearDown() override {
    platform::SetMessagePump(nullptr);
    WindowProgramsTest::TearDown();
  }
};

TEST_F(AppWindowCheckTest, WordsInTheTitlesAboveTheBottomWindow) {
  // The bottom window is never examined, whatever its title.
  Window bottom = Start("Borkel 最下位");
  Window caller = Start("呼び出し元");
  EXPECT_EQ(AppWindowCheck(caller.handle), 0);
  struct Case {
    std::string title;
    std::vector<std::string> options;
    int found;
  } cases[] = {
      {"Borkel.net 会員管理", {}, 1},
      {"受付 tervin", {}, 1},
      {"TERVIN", {}, 1},
      {"xBorkelx", {}, 1},
      {"BORKEL", {}, 0},
      {"Tervin 受付", {}, 0},
      {"", {}, 0},
      {"Borkel", {"--hidden"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Window w = Start(c.title, c.options);
    EXPECT_EQ(AppWindowCheck(caller.handle), c.found);
    // Any window of the level gives the same walk.
    EXPECT_EQ(AppWindowCheck(bottom.handle), c.found);
    Stop(w);
  }
}

TEST_F(AppWindowCheckTest, PendingMessagesRunBetweenWindows) {
  Window bottom = Start("a");
  Start("b");
  Start("c");
  int pumped = 0;
  platform::SetMessagePump([&] { ++pumped; });
  EXPECT_EQ(AppWindowCheck(bottom.handle), 0);
  EXPECT_EQ(pumped, 2);
}

TEST_F(AppWindowCheckTest, WithoutADisplayNothingIsFound) {
  Window bottom = Start("a");
  Start("Borkel.net");
  unsetenv("DISPLAY");
  EXPECT_EQ(AppWindowCheck(bottom.handle), 0);
}

}  // namespace
}  // namespace varnel
