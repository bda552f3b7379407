/*
 * Tests for reading feed dates. AdjustedZone turns a zone name or offset into minutes ahead of
 * UTC. Fix2400 and MonthCode rewrite pieces of a date into day/month/year text. A FeedDates built
 * on a clock and a time zone reformats RSS and ISO dates into that text plus their zone.
 * ItemDateAndAge then turns a reformatted date into local time and a whole-hour age against the
 * clock, so the two methods are always called in that order. Fixed and switching zones let the
 * tests cover whole-hour, half-hour and daylight-saving offsets.
 */
#include "app/feed/feed_dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/app/feed/test_clock.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;
using testing::FixedClock;
using testing::SwitchingTimeZone;

// Renders an optional offset for failure messages, with no value shown as local because a missing
// zone means the date is read as local time.
std::string Show(std::optional<minutes> zone) {
  return zone ? std::to_string(zone->count()) + " min" : std::string("local");
}

TEST(AdjustedZone, KnowsNamedAndNumericZones) {
  struct Case {
    const char* zone;
    std::optional<int> minutesAhead;
  };
  // Zone names are matched case-sensitively, so est fails, except Z, which is accepted in either
  // case. Numeric offsets take three or four digits or hours:minutes. A three-digit form is read
  // as H then MM, so -500 is -5:00. The cases accept up to +1400 and reject +1500, minute fields
  // of 60, GMT offsets beyond 14 hours, and non-digits. A comment or name after an offset is
  // ignored, but a name alone in parentheses is not read.
  const Case cases[] = {
      {"GMT", 0},
      {"Z", 0},
      {"z", 0},
      {"UT", 0},
      {"EST", -300},
      {"EDT", -240},
      {"PST", -480},
      {"AKST", -540},
      {"ADT", -180},
      {"CET", 60},
      {"CEST", 120},
      {"EEST", 180},
      {"UTC", 0},
      {"BST", 60},
      {"EET", 120},
      {"MSK", 180},
      {"IST", 330},
      {"JST", 540},
      {"KST", 540},
      {"AEST", 600},
      {"AEDT", 660},
      {"NZST", 720},
      {"NZDT", 780},
      {"HST", -600},
      {"NST", -210},
      // An offset behind a name of UTC, and a comment or name behind an offset.
      {"GMT+2", 120},
      {"GMT-5", -300},
      {"UTC+02:00", 120},
      {"UTC+0530", 330},
      {"UT-0800", -480},
      {"+0200 (CEST)", 120},
      {"+0200 CEST", 120},
      {" -0500 (EST) ", -300},
      {"GMT+", std::nullopt},
      {"GMT+15", std::nullopt},
      {"GMTX", std::nullopt},
      {"(CEST)", std::nullopt},
      {"-1000", -600},
      {"-0500", -300},
      {"-500", -300},
      {"+100", 60},
      {"+0900", 540},
      {"+1400", 840},
      {"+0000", 0},
      {"+01:00", 60},
      {"-08:00", -480},
      {"+05:30", 330},
      {"+0530", 330},
      {"-0930", -570},
      {"", std::nullopt},
      {"XYZ", std::nullopt},
      {"est", std::nullopt},
      {"+1500", std::nullopt},
      {"+01:60", std::nullopt},
      {"+", std::nullopt},
      {"+1a00", std::nullopt},
  };
  // The expected value is built as an optional so that a rejected zone compares as nullopt rather
  // than as zero minutes.
  for (const Case& c : cases) {
    const std::optional<minutes> expected =
        c.minutesAhead ? std::optional<minutes>(minutes{*c.minutesAhead}) : std::nullopt;
    EXPECT_EQ(AdjustedZone(c.zone), expected)
        << "zone \"" << c.zone << "\" gave " << Show(AdjustedZone(c.zone)) << ", expected " << Show(expected);
  }
}

TEST(Fix2400, TurnsHour24IntoMidnightOfTheSameDay) {
  // Hour 24 becomes 00 on the same day, not the next day; a time without seconds gains :00.
  EXPECT_EQ(Fix2400("24:10:00"), "00:10:00");
  EXPECT_EQ(Fix2400("24:10"), "00:10:00");
  EXPECT_EQ(Fix2400("23:10:05"), "23:10:05");
  EXPECT_EQ(Fix2400("24"), "00::00");
  EXPECT_EQ(Fix2400(""), "");
}

TEST(MonthCode, AssemblesDayMonthYearTime) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // Month names in any case, whole or cut to at least three letters and optionally followed by a
  // dot, become two-digit numbers. Two-digit years are widened, 06 to 2006 and 99 to 1999. Only
  // years 1990 to 2099 are kept. A line break between date and time collapses to one space, and
  // the trailing space is kept. A day of three digits or a year with a letter is rejected.
  const Case cases[] = {
      {"05/Dec/2006 14:03:07 ", "05/12/2006 14:03:07 "},
      {"5/Jan/2006 14:03:07 ", "5/01/2006 14:03:07 "},
      {"05/Dec/06 14:03:07 ", "05/12/2006 14:03:07 "},
      {"05/Dec/99 14:03:07 ", "05/12/1999 14:03:07 "},
      {"05/Dec/2006 24:10:00 ", "05/12/2006 00:10:00 "},
      {"05/Dec/2006\r\n 14:03:07 ", "05/12/2006 14:03:07 "},
      // Years after 2029 are real dates, not garbage.
      {"05/Dec/2030 14:03:07 ", "05/12/2030 14:03:07 "},
      {"05/Dec/2099 14:03:07 ", "05/12/2099 14:03:07 "},
      {"05/Dec/1990 14:03:07 ", "05/12/1990 14:03:07 "},
      {"05/Dec/2100 14:03:07 ", std::nullopt},
      {"05/Dec/1989 14:03:07 ", std::nullopt},
      // Month names in any case, whole or cut to three letters or more.
      {"05/december/2006 14:03:07 ", "05/12/2006 14:03:07 "},
      {"05/DEC/2006 14:03:07 ", "05/12/2006 14:03:07 "},
      {"05/Sept/2006 14:03:07 ", "05/09/2006 14:03:07 "},
      {"05/Dec./2006 14:03:07 ", "05/12/2006 14:03:07 "},
      {"05/Ju/2006 14:03:07 ", std::nullopt},
      {"05/Decembre/2006 14:03:07 ", std::nullopt},
      {"05/Dez/2006 14:03:07 ", std::nullopt},
      {"005/Dec/2006 14:03:07 ", std::nullopt},
      {"05/Dec/20x6 14:03:07 ", std::nullopt},
      {"05 Dec 2006", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthCode(c.text), c.expected)
        << "text \"" << c.text << "\" gave \"" << MonthCode(c.text).value_or("(rejected)") << "\"";
  }
}

// A machine one hour ahead of UTC whose clock reads 6 December 2006, 12:00 UTC.
class FeedDatesTest : public ::testing::Test {
 protected:
  // The clock reads 12:00 UTC and the zone is +1, so the current local reading is 06/12/2006
  // 13:00:00; every fallback date in these cases has that value.
  FixedClock clock_{{2006, 12, 6, 12, 0, 0}};
  FixedTimeZone zone_{hours{1}};
  FeedDates dates_{clock_, zone_};
};

TEST_F(FeedDatesTest, ReformatsRfc822Dates) {
  struct Case {
    const char* text;
    const char* expected;
    std::optional<int> zoneMinutes;
  };
  // RFC 822 forms come back with a trailing space and with seconds only if the input had them, as
  // the IST case shows. ISO text in this field comes back without the trailing space. An unknown
  // or missing zone gives no zone, so the time is later read as local. A date that cannot be read
  // becomes the current local time with zone +60, the local offset, so that turning it back to UTC
  // gives the clock's own instant.
  const Case cases[] = {
      {"Tue, 05 Dec 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"Tue, 05 Dec 2006 24:10:00 EST", "05/12/2006 00:10:00 ", -300},
      {"Tue, 5 Dec 2006 14:03:07 +0100", "5/12/2006 14:03:07 ", 60},
      {"Tue,05 Dec 2006 14:03:07 -0800", "05/12/2006 14:03:07 ", -480},
      {"Tue, 05 Dec 06 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"Tue, 05 Dec 2006 14:03:07 +05:30", "05/12/2006 14:03:07 ", 330},
      {"Tue, 05 Dec 2006 14:03:07 XYZ", "05/12/2006 14:03:07 ", std::nullopt},
      {"Tue, 05 Dec 2006 14:03:07", "05/12/2006 14:03:07 ", std::nullopt},
      {"\r\n  Tue, 05 Dec 2006 14:03:07 GMT\r\n", "05/12/2006 14:03:07 ", 0},
      {"05 Dec 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"Thu, 05 Dec 2030 14:03:07 GMT", "05/12/2030 14:03:07 ", 0},
      // Weekdays and months written out, in any case; zones as publishers write them.
      {"Tuesday, 05 December 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"tue, 05 dec 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"TUE, 05 DEC 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"Tue 05 Dec 2006 14:03:07 GMT", "05/12/2006 14:03:07 ", 0},
      {"Tue, 05 Dec 2006 14:03:07 GMT+2", "05/12/2006 14:03:07 ", 120},
      {"Tue, 05 Dec 2006 14:03:07 UTC+02:00", "05/12/2006 14:03:07 ", 120},
      {"Tue, 05 Dec 2006 14:03:07 +0200 (CEST)", "05/12/2006 14:03:07 ", 120},
      {"Tue, 05 Dec 2006 14:03:07+0200", "05/12/2006 14:03:07 ", 120},
      {"Tue, 05 Dec 2006 14:03 IST", "05/12/2006 14:03 ", 330},
      // ISO 8601 written where RFC 822 belongs.
      {"2006-12-05T14:03:07+02:00", "05/12/2006 14:03:07", 120},
      {"2006-12-05 14:03:07 +0200", "05/12/2006 14:03:07", 120},
      {"2006-12-05T14:03:07Z", "05/12/2006 14:03:07", 0},
      {"2100-12-05T14:03:07Z", "06/12/2006 13:00:00 ", 60},
      // Unreadable dates become the current local time, which is not shifted by any zone.
      {"Tue, 05 Dec 2100 14:03:07 GMT", "06/12/2006 13:00:00 ", 60},
      {"Tue, 05 Dez 2006 14:03:07 EST", "06/12/2006 13:00:00 ", 60},
      {"", "06/12/2006 13:00:00 ", 60},
      {"yesterday", "06/12/2006 13:00:00 ", 60},
  };
  for (const Case& c : cases) {
    const ReformattedDate actual = dates_.ReformatPubDate(c.text);
    const std::optional<minutes> zone = c.zoneMinutes ? std::optional<minutes>(minutes{*c.zoneMinutes}) : std::nullopt;
    EXPECT_EQ(actual.text, c.expected) << "date \"" << c.text << "\"";
    EXPECT_EQ(actual.zone, zone) << "date \"" << c.text << "\": zone " << Show(actual.zone) << ", expected "
                                 << Show(zone);
  }
}

TEST_F(FeedDatesTest, ReformatsIsoDates) {
  struct Case {
    const char* text;
    const char* expected;
    std::optional<int> zoneMinutes;
  };
  // ReformatDCDate reads only ISO text. Fractional seconds are dropped, a missing seconds field
  // becomes :00, and 24:00 becomes midnight of the same day. Unlike the RFC path, a rejected date
  // yields empty text with no zone instead of the current time.
  const Case cases[] = {
      {"2006-12-05T14:03:07Z", "05/12/2006 14:03:07", 0},
      {"2006-12-05T14:03:07z", "05/12/2006 14:03:07", 0},
      {"2006-12-05T14:03:07+01:00", "05/12/2006 14:03:07", 60},
      {"2006-12-05T14:03:07-0500", "05/12/2006 14:03:07", -300},
      {"2006-12-05T14:03:07.250+05:30", "05/12/2006 14:03:07", 330},
      {"2006-12-05T14:03Z", "05/12/2006 14:03:00", 0},
      {"2006-12-05T24:00:00Z", "05/12/2006 00:00:00", 0},
      {"2006-12-05T14:03:07", "05/12/2006 14:03:07", std::nullopt},
      {"2031-01-02T03:04:05Z", "02/01/2031 03:04:05", 0},
      {"\r\n2006-12-05T14:03:07Z\r\n", "05/12/2006 14:03:07", 0},
      // Outside the kept years, or no year at all: no date.
      {"2100-01-01T00:00:00Z", "", std::nullopt},
      {"1989-12-31T23:59:59Z", "", std::nullopt},
      {"Tue, 05 Dec 2006 14:03:07 GMT", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const ReformattedDate actual = dates_.ReformatDCDate(c.text);
    const std::optional<minutes> zone = c.zoneMinutes ? std::optional<minutes>(minutes{*c.zoneMinutes}) : std::nullopt;
    EXPECT_EQ(actual.text, c.expected) << "date \"" << c.text << "\"";
    EXPECT_EQ(actual.zone, zone) << "date \"" << c.text << "\": zone " << Show(actual.zone) << ", expected "
                                 << Show(zone);
  }
}

TEST_F(FeedDatesTest, ItemDateIsShownInLocalTimeWithItsAge) {
  struct Case {
    const char* feedDate;
    const char* pubDate;
    std::optional<int> ageHours;
  };
  // Worked cases against 12:00 UTC with the zone at +1. 10:00 GMT is 11:00 local and 2 hours old.
  // 11:30 GMT is 0.5 h old, which rounds to the even 0, while 10:30 GMT is 1.5 h old and rounds to
  // 2. 12:00 XYZ is read as local, so it is 11:00 UTC and 1 hour old. 10:00 Foo is 09:00 UTC and 3
  // hours old. The AEDT case, 23:00 at +11, is 12:00 UTC and therefore 0 hours old. A date ahead
  // of the clock gets age 0, not a negative age.
  const Case cases[] = {
      {"Wed, 06 Dec 2006 10:00:00 GMT", "06/12/2006 11:00:00", 2},
      {"Wed, 06 Dec 2006 05:00:00 EST", "06/12/2006 11:00:00", 2},
      {"Wed, 06 Dec 2006 11:30:00 GMT", "06/12/2006 12:30:00", 0},  // half an hour: halves go to even
      {"Wed, 06 Dec 2006 10:30:00 GMT", "06/12/2006 11:30:00", 2},
      {"Wed, 06 Dec 2006 12:00:00 XYZ", "06/12/2006 12:00:00", 1},  // unknown zone: local time
      {"Thu, 07 Dec 2006 12:00:00 GMT", "07/12/2006 13:00:00", 0},  // a date ahead of the clock is new
      {"Tue, 05 Dec 2006 12:00:00 GMT", "05/12/2006 13:00:00", 24},
      {"Sun, 31 Dec 2006 25:00:00 GMT", "06/12/2006 13:00:00", 0},  // no such time: dated now
      {"Wed, 06 Dec 2006 10:00:00 Foo", "06/12/2006 10:00:00", 3},
      {"Wed, 06 Dec 2006 12:00:00 GMT+2", "06/12/2006 11:00:00", 2},
      {"Wed, 06 Dec 2006 16:30:00 IST", "06/12/2006 12:00:00", 1},
      {"Wed, 06 Dec 2006 23:00:00 AEDT", "06/12/2006 13:00:00", 0},
      {"Wednesday, 06 December 2006 10:00:00 GMT", "06/12/2006 11:00:00", 2},
      {"2006-12-06T12:00:00+02:00", "06/12/2006 11:00:00", 2},
      {"rubbish", "06/12/2006 13:00:00", 0},
  };
  for (const Case& c : cases) {
    const ItemDate item = dates_.ItemDateAndAge(dates_.ReformatPubDate(c.feedDate));
    EXPECT_EQ(item.pubDate, c.pubDate) << "date \"" << c.feedDate << "\"";
    EXPECT_EQ(item.ageHours, c.ageHours) << "date \"" << c.feedDate << "\"";
  }
  // A rejected ISO date carries no date into ItemDateAndAge, which then gives empty text and no
  // age.
  const ItemDate rejected = dates_.ItemDateAndAge(dates_.ReformatDCDate("2100-01-01T00:00:00Z"));
  EXPECT_EQ(rejected.pubDate, "");
  EXPECT_EQ(rejected.ageHours, std::nullopt);
}

TEST_F(FeedDatesTest, ClockTextsAndZuluInfo) {
  // Zulu info reads the UTC instant: Day is the weekday name, Hour is the unpadded UTC hour, and
  // Minute is the whole UTC date text.
  EXPECT_EQ(dates_.GetSystemTimeUTC(), "06/12/2006 12:00:00");
  EXPECT_EQ(dates_.GetLocalTimeNUTC(), "06/12/2006 13:00:00");
  EXPECT_EQ(dates_.GetZuluInfo("Day"), "Wednesday");
  EXPECT_EQ(dates_.GetZuluInfo("Hour"), "12");
  EXPECT_EQ(dates_.GetZuluInfo("Minute"), "06/12/2006 12:00:00");
  EXPECT_EQ(dates_.LocalZoneHours(), 1);

  // At 09:30 UTC with the zone at -8, local time is 01:30 on the same day, 10 December, and Hour
  // shows 9 unpadded.
  const FixedClock morning({2006, 12, 10, 9, 30, 0});
  const FixedTimeZone pacific(hours{-8});
  const FeedDates atMorning(morning, pacific);
  EXPECT_EQ(atMorning.GetZuluInfo("Hour"), "9");
  EXPECT_EQ(atMorning.GetZuluInfo("Day"), "Sunday");
  EXPECT_EQ(atMorning.GetLocalTimeNUTC(), "10/12/2006 01:30:00");
  EXPECT_EQ(atMorning.LocalZoneHours(), -8);
}

TEST(FeedDates, LocalZoneHoursRoundsHalfHourZonesToEven) {
  const FixedClock clock({2024, 1, 1, 0, 0, 0});
  struct Case {
    int offsetMinutes;
    int hours;
  };
  // Offsets in minutes are rounded to whole hours with halves going to even: 330 is 5.5, giving 6;
  // 270 is 4.5, giving 4; -210 is -3.5, giving -4; 570 is 9.5, giving 10. 345 is 5.75, which is
  // not a half, so it rounds to 6.
  const Case cases[] = {{330, 6}, {270, 4}, {-210, -4}, {570, 10}, {0, 0}, {-300, -5}, {345, 6}};
  for (const Case& c : cases) {
    const FixedTimeZone zone(minutes{c.offsetMinutes});
    EXPECT_EQ(FeedDates(clock, zone).LocalZoneHours(), c.hours) << "offset " << c.offsetMinutes << " min";
  }
}

TEST(FeedDates, HalfHourZoneShowsDatesToTheMinute) {
  // India, +5:30, at 12:00 UTC.
  const FixedClock clock({2006, 12, 6, 12, 0, 0});
  const FixedTimeZone india(hours{5} + minutes{30});
  const FeedDates dates(clock, india);
  // 09:00 GMT plus 5:30 shows as 14:30 local, and against the clock's 12:00 UTC it is 3 hours old.
  const ItemDate item = dates.ItemDateAndAge(dates.ReformatPubDate("Wed, 06 Dec 2006 09:00:00 GMT"));
  EXPECT_EQ(item.pubDate, "06/12/2006 14:30:00");
  EXPECT_EQ(item.ageHours, 3);
  // An ISO date with no zone is a local reading: 16:30 at +5:30 is 11:00 UTC, so its age is 1
  // hour.
  const ItemDate local = dates.ItemDateAndAge(dates.ReformatDCDate("2006-12-06T16:30:00"));
  EXPECT_EQ(local.pubDate, "06/12/2006 16:30:00");
  EXPECT_EQ(local.ageHours, 1);
}

TEST(FeedDates, AgesStayTrueAcrossDaylightSavingChange) {
  // Central Europe, the night of 31 March 2024: clocks go from 02:00 CET to 03:00 CEST at 01:00 UTC.
  const SwitchingTimeZone europe(hours{1}, {2024, 3, 31, 1, 0, 0}, hours{2});
  // At 03:00 UTC the switch has already happened, so the clock reads 05:00 CEST and LocalZoneHours
  // gives 2.
  const FixedClock clock({2024, 3, 31, 3, 0, 0});  // 05:00 local
  const FeedDates dates(clock, europe);
  struct Case {
    const char* feedDate;
    const char* pubDate;
    int ageHours;
  };
  // Each date is converted with the offset in force at its own instant, so ages stay true. 00:00
  // GMT falls before the switch and shows 01:00 CET, 3 hours old. 02:00 GMT falls after it and
  // shows 04:00 CEST, 1 hour old. The +0100 case is 22:00 UTC on 30 March, 5 hours before the
  // clock.
  const Case cases[] = {
      {"Sun, 31 Mar 2024 00:00:00 GMT", "31/03/2024 01:00:00", 3},  // before the change: CET
      {"Sun, 31 Mar 2024 02:00:00 GMT", "31/03/2024 04:00:00", 1},  // after it: CEST
      {"Sun, 31 Mar 2024 01:00:00 XYZ", "31/03/2024 01:00:00", 3},  // local reading before it
      {"Sun, 31 Mar 2024 04:00:00 XYZ", "31/03/2024 04:00:00", 1},  // local reading after it
      {"Sat, 30 Mar 2024 23:00:00 +0100", "30/03/2024 23:00:00", 5},
  };
  for (const Case& c : cases) {
    const ItemDate item = dates.ItemDateAndAge(dates.ReformatPubDate(c.feedDate));
    EXPECT_EQ(item.pubDate, c.pubDate) << "date \"" << c.feedDate << "\"";
    EXPECT_EQ(item.ageHours, c.ageHours) << "date \"" << c.feedDate << "\"";
  }
  EXPECT_EQ(dates.LocalZoneHours(), 2);
}

TEST(FeedDates, UnreadableDateIsNowEvenInTheRepeatedHour) {
  // Central Europe, 27 October 2024: at 01:00 UTC clocks go back from 03:00 CEST to 02:00 CET, so
  // 02:30 local happens twice. At 00:30 UTC it is the first 02:30.
  const SwitchingTimeZone europe(hours{2}, {2024, 10, 27, 1, 0, 0}, hours{1});
  // At 00:30 UTC the zone is still +2, so the local reading is 02:30, the first of the two.
  const FixedClock clock({2024, 10, 27, 0, 30, 0});
  const FeedDates dates(clock, europe);
  // Okt is not a month name MonthCode accepts, so the date is unreadable and takes the clock's
  // local reading with its current offset, giving 02:30 and age 0.
  const ItemDate item = dates.ItemDateAndAge(dates.ReformatPubDate("Sun, 27 Okt 2024 02:30:00 GMT"));
  EXPECT_EQ(item.pubDate, "27/10/2024 02:30:00");
  EXPECT_EQ(item.ageHours, 0);
}

}  // namespace
}  // namespace wendrel::app
