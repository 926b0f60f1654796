// DialSet with the fake dialing component and a window whose timer ticks at
// each round of pending messages.
#include "common/store/dial_set.h"

#include <gtest/gtest.h>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "platform/text/clock.h"
#include "platform/windows/message_pump.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/fake_ras_dial.h"
#include "support/pinned_clock.h"
#include "support/raised_error.h"
#include "support/store_fixture.h"

namespace varnel {
namespace {

using testing::FakeRasDial;

// Stands in for the dial window. DialTimer returns this object as the timer unless has_timer is
// false, and every interval set is recorded. An interval of 1000 counts as a running timer and 0
// as a stopped one.
class FakeWindow : public DialWindow, public TimerControl {
 public:
  TimerControl* DialTimer() override { return has_timer ? this : nullptr; }
  void SetInterval(long milliseconds) override {
    interval = milliseconds;
    intervals.push_back(milliseconds);
  }
  bool has_timer = true;
  long interval = 0;
  std::vector<long> intervals;
};

class DialSetTest : public ::testing::Test {
 protected:
  // The fake component is moved into the state, and a raw pointer to it is kept so tests can steer
  // and inspect it. ConKind 1 selects dial-up here.
  void SetUp() override {
    ResetState();
    testing::RemoveErrLog(platform::ProgramFolder());
    auto component = std::make_unique<FakeRasDial>();
    dial_ = component.get();
    State().RasDial = std::move(component);
    State().ConKind = 1;
    State().ConDial = "店舗回線";
    // Each round of pending messages is one tick of a running timer.
    platform::SetMessagePump([this] {
      ++rounds_;
      // A round counts as a tick only while the timer runs at 1000 ms and ticking_ is on. Each
      // tick advances DialCount; three ticks end with DialCount 3 in
      // DialsOnceAndWaitsForTheConnection.
      if (window_.interval == 1000 && ticking_) {
        DialTimerTick();
      }
    });
  }
  void TearDown() override {
    platform::SetMessagePump(nullptr);
    ResetState();
  }
  static std::vector<std::string> Log() {
    return testing::ErrLogMessages(platform::ProgramFolder());
  }

  FakeRasDial* dial_ = nullptr;
  FakeWindow window_;
  bool ticking_ = true;
  int rounds_ = 0;
  testing::ExecutableName exe_name_{"Kelvar"};
  // With the clock pinned, the time limit on the wait only moves when a test moves the clock
  // itself.
  testing::PinnedClock clock_;
};

TEST_F(DialSetTest, NoDialWithoutDialUpOrWithAConnectionStanding) {
  State().ConKind = 0;
  EXPECT_EQ(DialSet(window_), 0);
  // A connection already up under another name also means no dial.
  dial_->standing = "別の回線";
  State().ConKind = 1;
  EXPECT_EQ(DialSet(window_), 0);
  EXPECT_TRUE(dial_->dials.empty());
  EXPECT_TRUE(window_.intervals.empty());
  // Without dial-up a missing component is never asked.
  State().RasDial.reset();
  State().ConKind = 0;
  EXPECT_EQ(DialSet(window_), 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DialSetTest, DialsOnceAndWaitsForTheConnection) {
  dial_->comes_up = [] { return State().DialCount.ToInt32() >= 3; };
  EXPECT_EQ(DialSet(window_), 0);
  EXPECT_EQ(dial_->dials, std::vector<std::string>{"店舗回線|||1"});
  EXPECT_EQ(State().DialCount.ToInt32(), 3);
  // The timer is started at 1000 ms and stopped with 0 once the connection is up.
  EXPECT_EQ(window_.intervals, (std::vector<long>{1000, 0}));
  EXPECT_TRUE(Log().empty());
}

TEST_F(DialSetTest, NotUpAfterFifteenTicksIsLogged) {
  // The status 623 shows up in parentheses after the line name in the log message.
  dial_->down_status = 623;
  EXPECT_EQ(DialSet(window_), -1);
  EXPECT_EQ(dial_->dials.size(), 1u) << "one dial, one wait";
  EXPECT_EQ(State().DialCount.ToInt32(), 15);
  // Fifteen rounds, each one tick, bring DialCount to 15, at which point the wait gives up and
  // logs.
  EXPECT_EQ(rounds_, 15);
  EXPECT_EQ(window_.intervals, (std::vector<long>{1000, 0}));
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "Kelvar(DialSet):接続できませんでした(Brontal.exe) 店舗回線(623)"});
}

TEST_F(DialSetTest, ATimerThatNeverTicksStillEndsTheWait) {
  // With ticks off, only the clock can end the wait. Each pump round moves the clock one second,
  // so DialSet returns -1 after kDialWaitLimitSeconds rounds with DialCount still 0.
  ticking_ = false;
  int seconds = 0;
  platform::SetClock(
      [&] { return platform::MakeDateTime(2024, 3, 5) + std::chrono::seconds(seconds); });
  platform::SetMessagePump([&] { ++seconds; });
  EXPECT_EQ(DialSet(window_), -1);
  EXPECT_EQ(seconds, kDialWaitLimitSeconds);
  EXPECT_EQ(State().DialCount.ToInt32(), 0);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(DialSetTest, ErrorsGoToTheCaller) {
  // A window without the timer fails after the dial has started.
  window_.has_timer = false;
  EXPECT_THROW(DialSet(window_), platform::Error);
  EXPECT_EQ(dial_->dials.size(), 1u);
  // No component was created at start-up.
  State().RasDial.reset();
  // A missing component surfaces to the caller as error number 91 rather than as a log line.
  EXPECT_EQ(testing::ErrorOf([&] { DialSet(window_); }).Number(), 91);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace varnel
