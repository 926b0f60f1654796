// A timer control of the window: an interval above 0 starts it ticking at
// that interval, 0 stops it.
#pragma once

#include <QTimer>

#include "common/store/dial_set.h"

class IntervalTimer : public QTimer, public varnel::TimerControl {
 public:
  using QTimer::QTimer;
  void SetInterval(long milliseconds) override {
    if (milliseconds > 0) {
      start(static_cast<int>(milliseconds));
    } else {
      stop();
    }
  }
};
