#pragma once

#include <string_view>

namespace wendrel::app {

// The stale text of a feed that keeps no archive: its article file is always just the newest feed.
inline constexpr std::string_view kNoArchiveStale = "0";
// A stale text that is not a number counts as this many periods.
inline constexpr int kDefaultStalePeriods = 7;

// Hours in one period of a feed's period setting: "0" hours, "1" days, "2" weeks, "3" months;
// 0 for any other text.
int PeriodHours(std::string_view period);

// How many hours old an item of the feed may grow before the merge drops it: stale periods of the
// feed's period. 0 for a feed that keeps no archive.
int StaleLimitHours(std::string_view stale, std::string_view period);

}  // namespace wendrel::app
