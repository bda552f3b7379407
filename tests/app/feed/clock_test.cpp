#include "app/feed/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/app/feed/test_clock.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;

// Runs a test under a TZ of its own and puts the machine's back afterwards.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* value) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", value, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(SystemTimeZone, FollowsTZAcrossDaylightSavingInHalfHourZone) {
  // South Australia: +9:30, and +10:30 in the southern summer (first Sunday of October to the first
  // Sunday of April).
  const ScopedTZ adelaide("ACST-9:30ACDT,M10.1.0,M4.1.0/3");
  const SystemTimeZone zone;
  EXPECT_EQ(zone.utcOffset(AsUtc({2024, 1, 15, 12, 0, 0})), hours{10} + minutes{30});
  EXPECT_EQ(zone.utcOffset(AsUtc({2024, 7, 15, 12, 0, 0})), hours{9} + minutes{30});
  EXPECT_EQ(zone.toLocal(AsUtc({2024, 7, 15, 12, 0, 0})), (DateTime{2024, 7, 15, 21, 30, 0}));
}

TEST(TimeZone, LocalReadingsRoundTripOnBothSidesOfAChange) {
  // Central Europe in spring 2024: +1 until 01:00 UTC on 31 March, +2 after.
  const testing::SwitchingTimeZone zone(hours{1}, {2024, 3, 31, 1, 0, 0}, hours{2});
  EXPECT_EQ(zone.toUtc({2024, 3, 31, 1, 30, 0}), AsUtc({2024, 3, 31, 0, 30, 0}));
  EXPECT_EQ(zone.toUtc({2024, 3, 31, 4, 0, 0}), AsUtc({2024, 3, 31, 2, 0, 0}));
  EXPECT_EQ(zone.toLocal(AsUtc({2024, 3, 31, 0, 59, 59})), (DateTime{2024, 3, 31, 1, 59, 59}));
  EXPECT_EQ(zone.toLocal(AsUtc({2024, 3, 31, 1, 0, 0})), (DateTime{2024, 3, 31, 3, 0, 0}));
}

TEST(DateTime, WholeHoursRoundHalvesToEven) {
  EXPECT_EQ(WholeHours(minutes{89}), 1);
  EXPECT_EQ(WholeHours(minutes{90}), 2);
  EXPECT_EQ(WholeHours(minutes{150}), 2);
  EXPECT_EQ(WholeHours(minutes{151}), 3);
  EXPECT_EQ(WholeHours(minutes{-330}), -6);
  EXPECT_EQ(WholeHours(minutes{270}), 4);
  EXPECT_EQ(WholeHours(seconds{1799}), 0);
}

}  // namespace
}  // namespace wendrel::app
