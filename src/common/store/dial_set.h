// Bringing up the dial-up connection named in the settings, through the
// dialing component of the common state, while the calling window's timer
// counts the seconds.
#pragma once

namespace varnel {

// A timer control: an interval of 1000 makes it tick every second, 0 stops it.
class TimerControl {
 public:
  virtual ~TimerControl() = default;
  virtual void SetInterval(long milliseconds) = 0;
};

// What DialSet needs of the calling window: its timer DialTimer, whose tick
// handler adds 1 to DialCount.
class DialWindow {
 public:
  virtual ~DialWindow() = default;
  // Null for a window without such a timer.
  virtual TimerControl* DialTimer() = 0;
};

// The tick handler of a calling window's DialTimer: DialCount + 1.
void DialTimerTick();

// Ticks DialSet waits for the connection.
inline constexpr int kDialTicks = 15;
// The most seconds it waits when the ticks do not come.
inline constexpr int kDialWaitLimitSeconds = 30;

// 0 when no dialing was needed (ConKind is not 1, or a dial-up connection
// stands) or the dialed connection came up; -1, logged, when it was not up
// after 15 ticks. Errors of the component, and of a window without the
// timer, go to the caller.
int DialSet(DialWindow& window);

}  // namespace varnel
