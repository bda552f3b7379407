/*
 * Turns a feed's stale and period texts into an hour limit: the stale count times the hours of one
 * period.
 */
#include "app/store/stale_limit.h"

#include <array>
#include <charconv>
#include <utility>

namespace wendrel::app {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 4> kPeriodHours{{
    {"0", 1},
    {"1", 24},
    {"2", 168},
    {"3", 720},
}};

}  // namespace

int PeriodHours(std::string_view period) {
  for (const auto& [text, hours] : kPeriodHours)
    if (text == period) return hours;
  return 0;
}

int StaleLimitHours(std::string_view stale, std::string_view period) {
  if (stale == kNoArchiveStale) return 0;
  int periods = kDefaultStalePeriods;
  auto [end, error] = std::from_chars(stale.data(), stale.data() + stale.size(), periods);
  // Empty, non-numeric, partly numeric or out-of-range stale text counts as 7 periods: "12x" gives
  // 7, while "3" with period "1" gives 72 hours.
  if (error != std::errc() || end != stale.data() + stale.size() || stale.empty()) periods = kDefaultStalePeriods;
  // A limit beyond any real age is as good as no limit; it must not overflow.
  constexpr long long kNoLimit = 1LL << 30;
  // The product is formed in long long, so a stale count near INT_MAX times 720 cannot overflow
  // before the clamp.
  long long hours = static_cast<long long>(periods) * PeriodHours(period);
  if (hours > kNoLimit) hours = kNoLimit;
  if (hours < -kNoLimit) hours = -kNoLimit;
  return static_cast<int>(hours);
}

}  // namespace wendrel::app
