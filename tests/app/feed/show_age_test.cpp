/*
 * Checks ShowAge, which turns an age in hours into an HTML span whose colour and wording depend on
 * the age band, and the fixed kLessThanAnHourLabel. One test pins a few whole strings byte for
 * byte. The other builds each expected span from a table of band edges, so only the colour and the
 * text vary from row to row.
 */
#include "app/feed/show_age.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

TEST(ShowAge, WritesTheExactHtmlPieces) {
  EXPECT_EQ(ShowAge(1), R"( <span style="font: bold 8pt; color: #00AA00">1 hour old </span>)");
  EXPECT_EQ(ShowAge(2), R"( <span style="font: bold 8pt; color: #008000">3 hours old </span>)");
  EXPECT_EQ(ShowAge(25), R"( <span style="font: bold 8pt; color: #800000">over a day old </span>)");
  // Unlike ShowAge's output, the label starts straight with the span and keeps its space inside
  // it, so the two differ in more than the wording.
  EXPECT_EQ(kLessThanAnHourLabel, R"(<span style="font: bold 8pt; color: #00AA00"> Less than an hour old </span>)");
}

TEST(ShowAge, PicksTextAndColourByAgeBand) {
  struct Case {
    int hours;
    const char* colour;
    const char* text;
  };
  // Rows sit on both sides of each band edge, for example 8 and 9 for the colour change, 168 and
  // 169 for days to a week, 744 and 745 for weeks to a month, and 8760 and 8761 for months to a
  // year. 43801, 0 and -3 fall outside every band and come out as the bare number with the last
  // colour.
  const Case cases[] = {
      {1, "#00AA00", "1 hour old"},           {2, "#008000", "3 hours old"},
      {8, "#008000", "9 hours old"},          {9, "#026C4A", "10 hours old"},
      {24, "#026C4A", "25 hours old"},        {25, "#800000", "over a day old"},
      {48, "#800000", "over a day old"},      {49, "#800000", "over 2 days old"},
      {72, "#800000", "over 2 days old"},     {73, "#800000", "over 3 days old"},
      {97, "#800000", "over 4 days old"},     {121, "#800000", "over 5 days old"},
      {168, "#800000", "over 6 days old"},    {169, "#800000", "over a week old"},
      {360, "#800000", "over a week old"},    {361, "#800000", "over 2 weeks old"},
      {505, "#800000", "over 3 weeks old"},   {744, "#800000", "over 4 weeks old"},
      {745, "#800000", "over a month old"},   {1441, "#800000", "over 2 months old"},
      {2161, "#800000", "over 3 months old"}, {2881, "#800000", "over 4 months old"},
      {3601, "#800000", "over 5 months old"}, {4321, "#800000", "over 6 months old"},
      {8760, "#800000", "over 6 months old"}, {8761, "#800000", "over a year old"},
      {43800, "#800000", "over a year old"},  {43801, "#800000", "43801 hours old"},
      {0, "#800000", "0 hours old"},          {-3, "#800000", "-3 hours old"},
  };
  for (const Case& c : cases) {
    // Uses the same leading space and style prefix as the first test, so a row fails only on its
    // colour or its text.
    const std::string expected =
        std::string(R"( <span style="font: bold 8pt; color: )") + c.colour + "\">" + c.text + " </span>";
    // Streaming the hours names the failing row, since one test covers all thirty rows.
    EXPECT_EQ(ShowAge(c.hours), expected) << "hours: " << c.hours;
  }
}

}  // namespace
}  // namespace wendrel::app
