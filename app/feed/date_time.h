#pragma once

#include <chrono>

namespace wendrel::app {

// A reading of a wall clock: a calendar date and a time of day, without a zone.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// True when the fields name a real calendar day and a time from 00:00:00 to 23:59:59.
bool IsValidDateTime(const DateTime& value);

// The reading taken as if it were UTC, and back; local readings are turned into instants by a TimeZone.
std::chrono::sys_seconds AsUtc(const DateTime& value);
DateTime ReadingOf(std::chrono::sys_seconds instant);

// A span in whole hours, rounded to the nearest hour with halves going to the even hour.
int WholeHours(std::chrono::seconds span);

}  // namespace wendrel::app
