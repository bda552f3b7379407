#pragma once

#include <atomic>
#include <chrono>

#include "app/feed/date_time.h"

namespace wendrel::app {

// The source of the current time; the reader uses the system clock, tests a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::sys_seconds now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::sys_seconds now() const override;
};

// The local time zone: how far local wall-clock time is ahead of UTC at a given instant.
class TimeZone {
 public:
  virtual ~TimeZone() = default;
  virtual std::chrono::seconds utcOffset(std::chrono::sys_seconds at) const = 0;

  DateTime toLocal(std::chrono::sys_seconds at) const;
  // A local reading inside a daylight-saving gap or overlap resolves to one of the nearby instants.
  std::chrono::sys_seconds toUtc(const DateTime& local) const;
};

// The machine's zone as the C library sees it, following the TZ environment variable. The zone is read
// again at most once a minute: reading it checks the zone file on disk under a lock every thread shares, and
// a feed's dates ask for the offset hundreds of times.
class SystemTimeZone final : public TimeZone {
 public:
  SystemTimeZone();
  std::chrono::seconds utcOffset(std::chrono::sys_seconds at) const override;

 private:
  mutable std::atomic<std::chrono::steady_clock::rep> zoneReadAt_;
};

// A zone with one offset all year round.
class FixedTimeZone final : public TimeZone {
 public:
  explicit FixedTimeZone(std::chrono::seconds offset) : offset_(offset) {}
  std::chrono::seconds utcOffset(std::chrono::sys_seconds) const override { return offset_; }

 private:
  std::chrono::seconds offset_;
};

}  // namespace wendrel::app
