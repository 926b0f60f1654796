// Looking for the store system's windows by their titles, on a virtual
// display with windows of our own test program.
#include "common/store/app_window_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/windows/enum_windows.h"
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
      // Inside a window manager's frame, the title is the client window's.
      {"Borkel", {"--framed"}, 1},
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

TEST_F(AppWindowCheckTest, WindowsThatCloseOrOpenDuringTheWalkDoNotEndIt) {
  // Between the first window (top) and the next, windows above the one looked
  // for go away or come up; the walk still reaches it.
  struct Case {
    const char* what;
    std::vector<int> close;  // of the windows above, 0 being the top one
    int open;                // new windows
  } cases[] = {
      {"the window to be examined next closes", {1}, 0},
      {"the window examined just now closes", {0}, 0},
      {"every window above closes", {0, 1, 2}, 0},
      {"one closes and two open", {1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Window> started = {Start("最下位"), Start("Borkel.net 会員管理")};
    std::vector<Window> above;
    for (const char* title : {"c", "b", "a"}) above.insert(above.begin(), Start(title));
    int pumped = 0;
    platform::SetMessagePump([&] {
      if (++pumped != 1) return;
      for (int i : c.close) {
        Stop(above[i]);
        // Gone for this process's connection too before the walk goes on.
        while (platform::IsWindowVisible(above[i].handle)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      for (int i = 0; i < c.open; ++i) started.push_back(Start("新しい窓"));
    });
    EXPECT_EQ(AppWindowCheck(started[0].handle), 1);
    EXPECT_GE(pumped, 1);
    platform::SetMessagePump(nullptr);
    for (int i = 0; i < 3; ++i) {
      if (std::find(c.close.begin(), c.close.end(), i) == c.close.end()) Stop(above[i]);
    }
    for (const Window& w : started) Stop(w);
  }
}

TEST_F(AppWindowCheckTest, WithoutADisplayNothingIsFound) {
  Window bottom = Start("a");
  Start("Borkel.net");
  unsetenv("DISPLAY");
  EXPECT_EQ(AppWindowCheck(bottom.handle), 0);
}

}  // namespace
}  // namespace varnel
