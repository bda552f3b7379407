#include "app/feed/feed_dates.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "app/feed/article_date.h"
#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;

struct NamedZone {
  std::string_view name;
  int hours;
};

constexpr std::array<NamedZone, 21> kNamedZones = {{
    {"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"z", 0},    {"AKST", -9}, {"AKDT", -8},
    {"PST", -8}, {"PDT", -7}, {"MST", -7}, {"MDT", -6}, {"CST", -6}, {"CDT", -5},  {"EST", -5},
    {"EDT", -4}, {"AST", -4}, {"ADT", -3}, {"CET", 1},  {"CEST", 2}, {"EET", 2},   {"EEST", 3},
}};

// Zone offsets beyond this are no zone on earth.
constexpr int kMaxZoneHours = 14;

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A two-digit year from this on is read as 19xx, below it as 20xx.
constexpr int kFirstTwoDigitCenturyYear = 90;

// Up to count characters from pos; nothing when pos lies beyond the text.
std::string_view Mid(std::string_view text, std::size_t pos, std::size_t count = std::string_view::npos) {
  return pos >= text.size() ? std::string_view() : text.substr(pos, count);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text read as a decimal number; none when it is anything else.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsKeptYear(std::string_view year) {
  const std::optional<int> value = Number(year);
  return value && *value >= kFirstFeedYear && *value <= kLastFeedYear;
}

// "+h", "+hh", "+hmm", "+hhmm", "+h:mm" or "+hh:mm", with "+" or "-".
std::optional<minutes> NumericZone(std::string_view zone) {
  if (zone.size() < 2 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
  const std::string_view digits = zone.substr(1);
  std::string_view hourText = digits;
  std::string_view minuteText;
  if (const std::size_t colon = digits.find(':'); colon != std::string_view::npos) {
    hourText = digits.substr(0, colon);
    minuteText = digits.substr(colon + 1);
    if (minuteText.size() != 2) return std::nullopt;
  } else if (digits.size() > 2) {
    hourText = digits.substr(0, digits.size() - 2);
    minuteText = digits.substr(digits.size() - 2);
  }
  if (hourText.empty() || hourText.size() > 2) return std::nullopt;
  for (char c : digits) {
    if (!IsDigit(c) && c != ':') return std::nullopt;
  }
  const int hoursValue = *Number(hourText);
  const int minutesValue = minuteText.empty() ? 0 : Number(minuteText).value_or(60);
  if (hoursValue > kMaxZoneHours || minutesValue > 59) return std::nullopt;
  const minutes offset = hours{hoursValue} + minutes{minutesValue};
  return zone[0] == '-' ? -offset : offset;
}

}  // namespace

std::optional<minutes> AdjustedZone(std::string_view zone) {
  for (const NamedZone& named : kNamedZones) {
    if (named.name == zone) return hours{named.hours};
  }
  return NumericZone(zone);
}

std::string Fix2400(std::string_view time) {
  if (time.substr(0, 2) != "24") return std::string(time);
  const std::string_view seconds = Mid(time, 6, 2);
  return "00:" + std::string(Mid(time, 3, 2)) + ":" + std::string(seconds.empty() ? "00" : seconds);
}

std::optional<std::string> MonthCode(std::string_view input) {
  const std::string text = ConvertCRLF(input);
  std::optional<int> month;
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (ContainsText(text, kMonthNames[i])) month = static_cast<int>(i) + 1;
  }
  const std::size_t firstSlash = text.find('/');
  if (!month || firstSlash == std::string::npos) return std::nullopt;

  std::string day = text.substr(0, firstSlash);
  // A day part longer than two characters means the weekday was cut wrongly: the day follows the slash.
  if (firstSlash > 2) {
    day = std::string(Mid(text, firstSlash + 1, 2));
    if (day.find('/') != std::string::npos) day = "0" + day.substr(0, 1);
  }

  const std::string_view rest = std::string_view(text).substr(firstSlash + 1);
  const std::size_t secondSlash = rest.find('/');
  if (secondSlash == std::string_view::npos) return std::nullopt;
  const std::string_view yearAndTime = rest.substr(secondSlash + 1);
  const std::size_t blank = yearAndTime.find(' ');
  std::string year(yearAndTime.substr(0, blank));
  const std::string_view time = blank == std::string_view::npos ? "" : platform::Trim(yearAndTime.substr(blank + 1));
  if (year.size() < 3) {
    year = (Number(year).value_or(0) >= kFirstTwoDigitCenturyYear ? "19" : "20") + year;
  }
  if (!IsKeptYear(year)) return std::nullopt;

  const char monthText[3] = {static_cast<char>('0' + *month / 10), static_cast<char>('0' + *month % 10), 0};
  return day + "/" + monthText + "/" + year + " " + Fix2400(time) + " ";
}

std::string FeedDates::GetSystemTimeUTC() const { return FormatArticleDate(ReadingOf(clock_.now())); }

std::string FeedDates::GetLocalTimeNUTC() const { return FormatArticleDate(zone_.toLocal(clock_.now())); }

std::string FeedDates::GetZuluInfo(std::string_view what) const {
  static constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                    "Thursday", "Friday", "Saturday"};
  const sys_seconds now = clock_.now();
  if (what == "Day") return std::string(kWeekdayNames[weekday{floor<days>(now)}.c_encoding()]);
  if (what == "Hour") return std::to_string(ReadingOf(now).hour);
  return FormatArticleDate(ReadingOf(now));
}

int FeedDates::LocalZoneHours() const { return WholeHours(zone_.utcOffset(clock_.now())); }

ReformattedDate FeedDates::ReformatDCDate(std::string_view input) const {
  const std::string cleaned = ConvertCRLF(input);
  const std::string_view text = platform::Trim(cleaned);
  const std::string_view year = Mid(text, 0, 4);
  if (!IsKeptYear(year)) return {};

  // Behind the "T": "hh:mm:ss", or "hh:mm" without seconds, then an optional fraction, then the zone.
  const std::string_view timeAndZone = Mid(text, 11);
  std::size_t zoneStart = 8;
  std::string time(Mid(timeAndZone, 0, 8));
  if (timeAndZone.size() >= 5 && (timeAndZone.size() == 5 || timeAndZone[5] != ':')) {
    zoneStart = 5;
    time = std::string(timeAndZone.substr(0, 5)) + ":00";
  }
  if (zoneStart < timeAndZone.size() && timeAndZone[zoneStart] == '.') {
    ++zoneStart;
    while (zoneStart < timeAndZone.size() && IsDigit(timeAndZone[zoneStart])) ++zoneStart;
  }
  std::string_view zone = Mid(timeAndZone, zoneStart, 6);
  if (!zone.empty() && (zone[0] == 'Z' || zone[0] == 'z')) zone = zone.substr(0, 1);

  std::string result(Mid(text, 8, 2));
  result += "/";
  result += Mid(text, 5, 2);
  result += "/";
  result += year;
  result += " ";
  result += Fix2400(time);
  return {result, AdjustedZone(zone)};
}

ReformattedDate FeedDates::ReformatPubDate(std::string_view input) const {
  const std::string cleaned = ConvertCRLF(input);
  std::string_view text = platform::Trim(cleaned);
  // Cut the weekday and its comma; a date written without a weekday starts with its day.
  if (!text.empty() && !IsDigit(text[0])) text = Mid(text, text.size() > 4 && text[4] == ' ' ? 5 : 4);

  // Day, month and year joined by "/", the time behind a blank; the zone is what follows.
  std::string dayMonthYearTime;
  int blanks = 0;
  std::size_t pos = 0;
  for (; pos < text.size() && blanks < 4; ++pos) {
    char c = text[pos];
    if (c == ' ' && ++blanks <= 2) c = '/';
    dayMonthYearTime += c;
  }
  const std::string_view zone = platform::Trim(text.substr(pos));

  if (std::optional<std::string> reformatted = MonthCode(dayMonthYearTime)) {
    return {std::move(*reformatted), AdjustedZone(zone)};
  }
  // The current time is local time already: it carries the local offset, never the feed's zone.
  const sys_seconds now = clock_.now();
  return {FormatArticleDate(zone_.toLocal(now)) + " ", floor<minutes>(zone_.utcOffset(now))};
}

ItemDate FeedDates::ItemDateAndAge(const ReformattedDate& date) const {
  if (date.text.empty()) return {};
  const sys_seconds now = clock_.now();
  const std::optional<DateTime> reading = ParseArticleDate(date.text);
  const sys_seconds instant = !reading ? now : date.zone ? AsUtc(*reading) - *date.zone : zone_.toUtc(*reading);
  return {FormatArticleDate(zone_.toLocal(instant)), std::abs(WholeHours(now - instant))};
}

}  // namespace wendrel::app
