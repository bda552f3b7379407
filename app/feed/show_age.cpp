/*
 * Turns an item's age in whole hours into a coloured HTML span: ShowAge picks the first band whose
 * hour range holds the count, and AgeLabel sends counts below one to the fixed less-than-an-hour
 * label.
 */
#include "app/feed/show_age.h"

#include <array>

namespace wendrel::app {
namespace {

struct AgeBand {
  int fromHours;
  int toHours;
  std::string_view colour;
  std::string_view text;  // empty: the number (hours + 1) and " hours old"
};

constexpr std::string_view kOld = "#800000";

// The ranges run from 1 to 43800 hours without gap or overlap, so each count there matches exactly
// one band.
constexpr std::array<AgeBand, 20> kAgeBands = {{
    {1, 1, "#00AA00", "1 hour old"},
    {2, 8, "#008000", ""},
    {9, 24, "#026C4A", ""},
    {25, 48, kOld, "over a day old"},
    {49, 72, kOld, "over 2 days old"},
    {73, 96, kOld, "over 3 days old"},
    {97, 120, kOld, "over 4 days old"},
    {121, 144, kOld, "over 5 days old"},
    {145, 168, kOld, "over 6 days old"},
    {169, 360, kOld, "over a week old"},
    {361, 504, kOld, "over 2 weeks old"},
    {505, 672, kOld, "over 3 weeks old"},
    {673, 744, kOld, "over 4 weeks old"},
    {745, 1440, kOld, "over a month old"},
    {1441, 2160, kOld, "over 2 months old"},
    {2161, 2880, kOld, "over 3 months old"},
    {2881, 3600, kOld, "over 4 months old"},
    {3601, 4320, kOld, "over 5 months old"},
    {4321, 8760, kOld, "over 6 months old"},
    {8761, 43800, kOld, "over a year old"},
}};

std::string Label(std::string_view colour, std::string_view text) {
  std::string label = R"( <span style="font: bold 8pt; color: )";
  label += colour;
  label += "\">";
  label += text;
  label += " </span>";
  return label;
}

}  // namespace

std::string ShowAge(int hours) {
  for (const AgeBand& band : kAgeBands) {
    if (hours < band.fromHours || hours > band.toHours) continue;
    // For 5 hours the band 2 to 8 matches and its text is empty, so the label reads "6 hours old";
    // 30 hours reads "over a day old".
    if (!band.text.empty()) return Label(band.colour, band.text);
    // Within the first day the label shows one more than the hour count.
    return Label(band.colour, std::to_string(hours + 1) + " hours old");
  }
  // Counts past 43800, or below 1 when called directly, show the bare number: 50000 gives "50000
  // hours old".
  return Label(kOld, std::to_string(hours) + " hours old");
}

std::string AgeLabel(int hours) { return hours < 1 ? std::string(kLessThanAnHourLabel) : ShowAge(hours); }

}  // namespace wendrel::app
