// Closing windows by title, on a virtual display with windows of our own
// test program.
#include "common/store/process_del.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/store_fixture.h"
#include "window_programs.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using platform::Variant;

// TearDown expects an empty error log, so every test also checks that ProcessDel and WindowTextGet
// logged nothing.
class ProcessDelTest : public testing::WindowProgramsTest {
 protected:
  void SetUp() override {
    WindowProgramsTest::SetUp();
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
  }
  void TearDown() override {
    EXPECT_TRUE(testing::ErrLogMessages(platform::ProgramFolder()).empty());
    WindowProgramsTest::TearDown();
  }

  testing::ExecutableName exe_name_{"Kelvar"};
};

// Only the titled window ends, with exit code 0. WindowDic maps the title of each visible window
// to its handle.
TEST_F(ProcessDelTest, AsksTheWindowWithTheTitleToClose) {
  Window sales = Start("売上集計 - 本日");
  Window other = Start("other");
  EXPECT_EQ(ProcessDel(Variant(0), "売上集計 - 本日"), -1);
  EXPECT_EQ(Ended(sales, 10s), 0) << "closed as by its close box";
  EXPECT_FALSE(Ended(other, 300ms));
  EXPECT_EQ(State().WindowDic.at("売上集計 - 本日"), sales.handle);
  EXPECT_EQ(State().WindowDic.at("other"), other.handle);
}

// Two windows share one title and only the lower one, enumerated later, is closed.
TEST_F(ProcessDelTest, OfTwoWindowsWithOneTitleTheOneEnumeratedLater) {
  Window lower = Start("同じ題名");
  Window upper = Start("同じ題名");  // on top: enumerated first
  EXPECT_EQ(ProcessDel(Variant(0), "同じ題名"), -1);
  EXPECT_EQ(Ended(lower, 10s), 0);
  EXPECT_FALSE(Ended(upper, 300ms));
}

// A hidden window is neither closed nor recorded, and a title must match exactly: a prefix, a
// trailing space or an extra character closes nothing.
TEST_F(ProcessDelTest, HiddenWindowsAndUnknownTitlesAreLeftAlone) {
  Window hidden = Start("隠れた窓", {"--hidden"});
  Window shown = Start("見える窓");
  for (const char* title : {"隠れた窓", "見える", "見える窓 ", "見える窓X"}) {
    EXPECT_EQ(ProcessDel(Variant(0), title), -1) << title;
  }
  EXPECT_FALSE(State().WindowDic.contains("隠れた窓"));
  EXPECT_FALSE(Ended(hidden, 300ms));
  EXPECT_FALSE(Ended(shown, 0ms));
}

// The title comes back unchanged, including characters outside any ANSI code page and the
// "--legacy-name" variant; handle 0 gives an empty text.
TEST_F(ProcessDelTest, WindowTextGetReadsTheTitleExactly) {
  struct Case {
    std::string title;
    std::vector<std::string> options;
  } cases[] = {{"自動釣銭機元金解除", {}},
               {"Ｂｏｒｋｅｌ ① 🍣", {}},  // beyond any ANSI code page
               {"Café ß", {"--legacy-name"}},
               {"", {}}};
  for (const Case& c : cases) {
    Window w = Start(c.title, c.options);
    EXPECT_EQ(WindowTextGet(w.handle), c.title);
  }
  EXPECT_EQ(WindowTextGet(0), "");
}

// Without DISPLAY no window is found or recorded, yet ProcessDel still returns -1.
TEST_F(ProcessDelTest, WithoutADisplayNothingIsFound) {
  Window shown = Start("見える窓");
  unsetenv("DISPLAY");
  EXPECT_EQ(ProcessDel(Variant(0), "見える窓"), -1);
  EXPECT_TRUE(State().WindowDic.empty());
  EXPECT_EQ(WindowTextGet(shown.handle), "");
  EXPECT_FALSE(Ended(shown, 300ms));
}

}  // namespace
}  // namespace varnel
