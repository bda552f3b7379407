/*
 * Tests for article date text. FormatArticleDate writes a DateTime, given as year, month, day,
 * hour, minute, second, as a zero-padded day/month/year with a 24-hour time. ParseArticleDate
 * reads that form back, along with looser short forms and the ISO form joined by T.
 */
#include "app/feed/article_date.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

TEST(ArticleDate, WritesDayFirstZeroPadded24Hour) {
  EXPECT_EQ(FormatArticleDate({2006, 12, 5, 14, 3, 7}), "05/12/2006 14:03:07");
  EXPECT_EQ(FormatArticleDate({2031, 1, 9, 0, 0, 0}), "09/01/2031 00:00:00");
}

TEST(ArticleDate, ReadsWrittenShortAndIsoForms) {
  struct Case {
    const char* text;
    std::optional<DateTime> expected;
  };
  // Accepted: unpadded fields, a missing seconds field or a missing time (read as zero), and
  // surrounding spaces. Rejected: impossible dates such as 29 February of the non-leap 2023,
  // out-of-range fields, two-digit years, AM/PM suffixes, and ISO text with a space instead of T.
  const Case cases[] = {
      {"05/12/2006 14:03:07", DateTime{2006, 12, 5, 14, 3, 7}},
      {"5/1/2006 4:03:07", DateTime{2006, 1, 5, 4, 3, 7}},
      {"05/12/2006 14:03", DateTime{2006, 12, 5, 14, 3, 0}},
      {" 05/12/2006 14:03:07 ", DateTime{2006, 12, 5, 14, 3, 7}},
      {"05/12/2006", DateTime{2006, 12, 5, 0, 0, 0}},
      {"2006-12-05T14:03:07", DateTime{2006, 12, 5, 14, 3, 7}},
      {"2006-12-05T14:03", DateTime{2006, 12, 5, 14, 3, 0}},
      {"29/02/2024 23:59:59", DateTime{2024, 2, 29, 23, 59, 59}},
      {"29/02/2023 10:00:00", std::nullopt},
      {"32/01/2006 10:00:00", std::nullopt},
      {"05/13/2006 10:00:00", std::nullopt},
      {"05/12/2006 25:00:00", std::nullopt},
      {"05/12/2006 10:60:00", std::nullopt},
      {"05/12/06 10:00:00", std::nullopt},
      {"05/12/2006 10:00:00 PM", std::nullopt},
      {"2006-12-05 14:03:07", std::nullopt},
      {"", std::nullopt},
      {"garbage", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DateTime> actual = ParseArticleDate(c.text);
    // A wrong parse is shown through FormatArticleDate, so the failure message gives the value
    // read in the same form as the input.
    EXPECT_EQ(actual, c.expected) << "text: \"" << c.text << "\" read as "
                                  << (actual ? FormatArticleDate(*actual) : std::string("nothing"));
  }
}

TEST(ArticleDate, ReadsBackWhatItWrites) {
  const DateTime value{1999, 7, 31, 23, 5, 9};
  EXPECT_EQ(ParseArticleDate(FormatArticleDate(value)), value);
}

}  // namespace
}  // namespace wendrel::app
