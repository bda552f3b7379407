/*
 * Wraps a message-loop timer: the constructor creates a loop window whose callback runs OnTimer on
 * WM_TIMER, and Update arms or kills timer kTimerId on it after each change.
 */
#include "app/ui/timer.h"

namespace wendrel::app {

namespace {
constexpr std::uintptr_t kTimerId = 1;
}

TTimer::TTimer(platform::MessageLoop& loop, int intervalMs, bool enabled)
    : loop_(loop), interval_(intervalMs), enabled_(enabled) {
  window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == platform::WM_TIMER && OnTimer) OnTimer();
  });
  Update();
}

TTimer::~TTimer() { loop_.destroyWindow(window_); }

void TTimer::SetInterval(int intervalMs) {
  interval_ = intervalMs;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

// An interval of 0 or less kills the timer, so SetInterval(0) on an enabled timer stops it.
void TTimer::Update() {
  if (enabled_ && interval_ > 0) {
    loop_.setTimer(window_, kTimerId, std::chrono::milliseconds(interval_));
  } else {
    loop_.killTimer(window_, kTimerId);
  }
}

}  // namespace wendrel::app
