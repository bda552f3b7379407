#include "app/feed/clock.h"

#include <ctime>

namespace wendrel::app {

using namespace std::chrono;

sys_seconds SystemClock::now() const { return floor<seconds>(system_clock::now()); }

DateTime TimeZone::toLocal(sys_seconds at) const { return ReadingOf(at + utcOffset(at)); }

sys_seconds TimeZone::toUtc(const DateTime& local) const {
  const sys_seconds reading = AsUtc(local);
  // The offset at the reading itself is at most one change away from the right one; a second look
  // at the instant it gives settles it.
  const sys_seconds guess = reading - utcOffset(reading);
  return reading - utcOffset(guess);
}

namespace {

constexpr auto kZoneRereadInterval = minutes{1};

steady_clock::rep ReadZone() {
  tzset();
  return steady_clock::now().time_since_epoch().count();
}

}  // namespace

SystemTimeZone::SystemTimeZone() : zoneReadAt_(ReadZone()) {}

seconds SystemTimeZone::utcOffset(sys_seconds at) const {
  const steady_clock::duration sinceRead{steady_clock::now().time_since_epoch().count() - zoneReadAt_.load()};
  if (sinceRead >= kZoneRereadInterval) zoneReadAt_ = ReadZone();
  const std::time_t time = static_cast<std::time_t>(at.time_since_epoch().count());
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return seconds{0};
  return seconds{local.tm_gmtoff};
}

}  // namespace wendrel::app
