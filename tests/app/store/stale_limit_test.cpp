#include "app/store/stale_limit.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

TEST(StaleLimit, PeriodsTimesPeriodHours) {
  struct Case {
    const char* stale;
    const char* period;
    int hours;
  } cases[] = {
      {"0", "1", 0},      // no archive
      {"5", "0", 5},      // hours
      {"2", "1", 48},     // days: two days are 48 hours
      {"2", "2", 336},    // weeks
      {"1", "3", 720},    // months
      {"abc", "1", 168},  // not a number counts as 7
      {"", "1", 168},     // empty counts as 7 as well
      {"3x", "1", 168},   // a number with trailing text is no number
      {"2", "4", 0},      // unknown period: limit 0
      {"2", "", 0},
      {"99999999999", "3", 7 * 720},  // too big to read: counts as 7
      {"2000000000", "3", 1 << 30},   // a limit beyond any age does not overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StaleLimitHours(c.stale, c.period), c.hours)
        << "stale \"" << c.stale << "\" period \"" << c.period << "\"";
  }
}

}  // namespace
}  // namespace wendrel::app
