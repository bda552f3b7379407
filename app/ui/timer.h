#pragma once

#include <functional>

#include "platform/message_loop.h"

namespace wendrel::app {

// A periodic timer of the message loop. It ticks while Enabled and Interval > 0: an Interval of 0
// means off, because the loop itself would turn 0 into 1 ms.
class TTimer {
 public:
  TTimer(platform::MessageLoop& loop, int intervalMs, bool enabled);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  // Restarts the countdown, like any change of a running timer.
  void SetInterval(int intervalMs);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  void Update();

  platform::MessageLoop& loop_;
  platform::WindowId window_;
  int interval_;
  bool enabled_;
};

}  // namespace wendrel::app
