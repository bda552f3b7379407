/*
 * Converts wall-clock readings to and from instants taken as UTC with the std::chrono calendar
 * types. It also checks that a reading is real and rounds spans to whole hours.
 */
#include "app/feed/date_time.h"

#include <cstdlib>

namespace wendrel::app {

using namespace std::chrono;

bool IsValidDateTime(const DateTime& value) {
  const year_month_day date{year{value.year}, month{static_cast<unsigned>(value.month)},
                            day{static_cast<unsigned>(value.day)}};
  // year_month_day::ok checks the month range and the length of that month, so 29/2 passes only in
  // leap years.
  return value.month >= 1 && value.day >= 1 && date.ok() && value.hour >= 0 && value.hour <= 23 && value.minute >= 0 &&
         value.minute <= 59 && value.second >= 0 && value.second <= 59;
}

sys_seconds AsUtc(const DateTime& value) {
  const sys_days date{year{value.year} / month{static_cast<unsigned>(value.month)} /
                      day{static_cast<unsigned>(value.day)}};
  return date + hours{value.hour} + minutes{value.minute} + seconds{value.second};
}

DateTime ReadingOf(sys_seconds instant) {
  // floor rather than truncation keeps instants before 1970 on the right day: one second before
  // the epoch reads 31/12/1969 23:59:59.
  const sys_days date = floor<days>(instant);
  const year_month_day calendar{date};
  const hh_mm_ss time{instant - date};
  return DateTime{static_cast<int>(calendar.year()),
                  static_cast<int>(static_cast<unsigned>(calendar.month())),
                  static_cast<int>(static_cast<unsigned>(calendar.day())),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count())};
}

int WholeHours(seconds span) {
  const long long total = span.count();
  const long long magnitude = std::llabs(total);
  long long hoursCount = magnitude / 3600;
  const long long rest = magnitude % 3600;
  // Ties go to the even hour, worked on the magnitude: 5400 s gives 2, 9000 s also gives 2, and
  // -5400 s gives -2.
  if (rest > 1800 || (rest == 1800 && hoursCount % 2 == 1)) ++hoursCount;
  return static_cast<int>(total < 0 ? -hoursCount : hoursCount);
}

}  // namespace wendrel::app
