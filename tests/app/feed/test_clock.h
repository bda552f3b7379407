#pragma once

#include <chrono>

#include "app/feed/clock.h"
#include "app/feed/date_time.h"

namespace wendrel::app::testing {

// A clock that stands still at a chosen UTC reading.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(const DateTime& utc) : now_(AsUtc(utc)) {}
  std::chrono::sys_seconds now() const override { return now_; }

 private:
  std::chrono::sys_seconds now_;
};

// A zone that changes its offset once, at a given UTC instant, as a daylight-saving change does.
class SwitchingTimeZone final : public TimeZone {
 public:
  SwitchingTimeZone(std::chrono::seconds before, const DateTime& switchUtc, std::chrono::seconds after)
      : before_(before), switch_(AsUtc(switchUtc)), after_(after) {}
  std::chrono::seconds utcOffset(std::chrono::sys_seconds at) const override { return at < switch_ ? before_ : after_; }

 private:
  std::chrono::seconds before_;
  std::chrono::sys_seconds switch_;
  std::chrono::seconds after_;
};

}  // namespace wendrel::app::testing
