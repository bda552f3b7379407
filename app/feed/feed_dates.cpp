#include "app/feed/feed_dates.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "app/feed/article_date.h"
#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;

struct NamedZone {
  std::string_view name;
  int minutes;
};

// Every zone name the reader knows, with its offset from UTC. A name outside it dates in local time.
// "IST" is India's, the most common reading in feeds; "AST" the Atlantic's.
constexpr std::array<NamedZone, 33> kNamedZones = {{
    // UTC
    {"GMT", 0},
    {"UT", 0},
    {"UTC", 0},
    {"Z", 0},
    {"z", 0},
    // North America
    {"NST", -210},
    {"NDT", -150},
    {"AST", -240},
    {"ADT", -180},
    {"EST", -300},
    {"EDT", -240},
    {"CST", -360},
    {"CDT", -300},
    {"MST", -420},
    {"MDT", -360},
    {"PST", -480},
    {"PDT", -420},
    {"AKST", -540},
    {"AKDT", -480},
    {"HST", -600},
    // Europe
    {"BST", 60},
    {"CET", 60},
    {"CEST", 120},
    {"EET", 120},
    {"EEST", 180},
    {"MSK", 180},
    // Asia and the Pacific
    {"IST", 330},
    {"JST", 540},
    {"KST", 540},
    {"AEST", 600},
    {"AEDT", 660},
    {"NZST", 720},
    {"NZDT", 780},
}};

// Names that may lead a numeric offset: "GMT+2", "UTC+02:00".
constexpr std::array<std::string_view, 3> kOffsetBases = {"GMT", "UTC", "UT"};

// Zone offsets beyond this are no zone on earth.
constexpr int kMaxZoneHours = 14;

constexpr std::array<std::string_view, 12> kMonthNames = {"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};
// A month is named by at least this many letters of its name: "Dec", "Sept", "December".
constexpr std::size_t kMonthAbbreviation = 3;

// A two-digit year from this on is read as 19xx, below it as 20xx.
constexpr int kFirstTwoDigitCenturyYear = 90;

// Up to count characters from pos; nothing when pos lies beyond the text.
std::string_view Mid(std::string_view text, std::size_t pos, std::size_t count = std::string_view::npos) {
  return pos >= text.size() ? std::string_view() : text.substr(pos, count);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

// The month a name stands for, in any case: its first three letters or more ("Dec", "Sept", "december"),
// a dot or comma behind them allowed. 1 to 12; none for anything else.
std::optional<int> MonthNumber(std::string_view name) {
  name = platform::TrimEnd(name, ".,");
  if (name.size() < kMonthAbbreviation) return std::nullopt;
  const std::string lower = platform::LowerCase(name);
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (kMonthNames[i].starts_with(lower)) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// "yyyy-" leads an ISO 8601 date.
bool IsIsoDate(std::string_view text) {
  return text.size() > 4 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) &&
         text[4] == '-';
}

// The text behind a leading weekday name ("Tue, ", "Tuesday, ", "TUE.,"); the text itself when it starts
// otherwise.
std::string_view WithoutWeekday(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsLetter(text[pos])) ++pos;
  if (pos == 0) return text;
  if (pos < text.size() && text[pos] == '.') ++pos;
  if (pos < text.size() && text[pos] == ',') ++pos;
  return platform::TrimStart(text.substr(pos));
}

// The next word of text (up to a blank), which is cut from it with the blanks behind.
std::string_view NextWord(std::string_view& text) {
  const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
  const std::string_view word = text.substr(0, end);
  text = platform::TrimStart(text.substr(end));
  return word;
}

// Where the zone of a date starts behind its time at pos: past a fraction of a second (".123"), if any.
std::size_t BehindFraction(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '.') return pos;
  ++pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// The time of a feed date as the internal text holds it: hour 24 as 00 (Fix2400), and a leap second
// ("23:59:60") as the second before it, which every clock can show.
std::string ClockTime(std::string_view time) {
  std::string fixed = Fix2400(time);
  const std::size_t lastColon = fixed.rfind(':');
  if (lastColon != std::string::npos && lastColon != fixed.find(':') && fixed.substr(lastColon + 1) == "60")
    fixed.replace(lastColon + 1, 2, "59");
  return fixed;
}

// An RFC 822 date ("Tue, 05 Dec 2006 14:03:07 GMT"), with or without its weekday; none when it is no such date
// of the kept years.
std::optional<ReformattedDate> Rfc822Date(std::string_view text) {
  // Day, month and year joined by "/", the time behind a blank; the zone is what follows, also when it is
  // written onto the time ("14:03:07+0200") or behind a fraction of a second ("14:03:07.123 GMT").
  std::string_view rest = WithoutWeekday(text);
  const std::string_view day = NextWord(rest);
  const std::string_view month = NextWord(rest);
  const std::string_view year = NextWord(rest);
  const std::string_view timeAndZone = rest;
  const std::size_t timeEnd = std::min(timeAndZone.find_first_not_of("0123456789:"), timeAndZone.size());
  const std::string_view time = timeAndZone.substr(0, timeEnd);
  const std::string dayMonthYearTime =
      std::string(day) + "/" + std::string(month) + "/" + std::string(year) + " " + std::string(time) + " ";
  std::optional<std::string> reformatted = MonthCode(dayMonthYearTime);
  if (!reformatted) return std::nullopt;
  return ReformattedDate{std::move(*reformatted),
                         AdjustedZone(timeAndZone.substr(BehindFraction(timeAndZone, timeEnd)))};
}

}  // namespace

std::optional<minutes> AdjustedZone(std::string_view text) {
  // The zone is the first word: what follows it ("+0200 (CEST)") is a comment.
  text = platform::Trim(text);
  const std::string_view zone = text.substr(0, text.find_first_of(" \t("));
  for (const NamedZone& named : kNamedZones) {
    if (named.name == zone) return minutes{named.minutes};
  }
  for (std::string_view base : kOffsetBases) {
    if (zone.size() > base.size() && zone.starts_with(base) && (zone[base.size()] == '+' || zone[base.size()] == '-'))
      return NumericZone(zone.substr(base.size()));
  }
  return NumericZone(zone);
}

std::chrono::seconds AgeAt(std::chrono::sys_seconds now, std::chrono::sys_seconds instant) {
  return std::max(now - instant, std::chrono::sys_seconds::duration::zero());
}

std::string Fix2400(std::string_view time) {
  if (time.substr(0, 2) != "24") return std::string(time);
  const std::string_view seconds = Mid(time, 6, 2);
  return "00:" + std::string(Mid(time, 3, 2)) + ":" + std::string(seconds.empty() ? "00" : seconds);
}

std::optional<std::string> MonthCode(std::string_view input) {
  const std::string text = ConvertCRLF(input);
  const std::size_t firstSlash = text.find('/');
  if (firstSlash == std::string::npos) return std::nullopt;
  const std::size_t secondSlash = text.find('/', firstSlash + 1);
  if (secondSlash == std::string::npos) return std::nullopt;

  const std::string day = text.substr(0, firstSlash);
  const std::optional<int> month =
      MonthNumber(std::string_view(text).substr(firstSlash + 1, secondSlash - firstSlash - 1));
  if (day.empty() || day.size() > 2 || !Number(day) || !month) return std::nullopt;

  const std::string_view yearAndTime = std::string_view(text).substr(secondSlash + 1);
  const std::size_t blank = yearAndTime.find(' ');
  std::string year(yearAndTime.substr(0, blank));
  const std::string_view time = blank == std::string_view::npos ? "" : platform::Trim(yearAndTime.substr(blank + 1));
  if (year.size() < 3) {
    year = (Number(year).value_or(0) >= kFirstTwoDigitCenturyYear ? "19" : "20") + year;
  }
  if (!IsKeptYear(year)) return std::nullopt;

  const char monthText[3] = {static_cast<char>('0' + *month / 10), static_cast<char>('0' + *month % 10), 0};
  return day + "/" + monthText + "/" + year + " " + ClockTime(time) + " ";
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
  std::string_view zone = platform::Trim(Mid(timeAndZone, BehindFraction(timeAndZone, zoneStart)));
  if (!zone.empty() && (zone[0] == 'Z' || zone[0] == 'z')) zone = zone.substr(0, 1);

  std::string result(Mid(text, 8, 2));
  result += "/";
  result += Mid(text, 5, 2);
  result += "/";
  result += year;
  result += " ";
  result += ClockTime(time);
  return {result, AdjustedZone(zone)};
}

ReformattedDate FeedDates::ReformatPubDate(std::string_view input) const {
  const std::string cleaned = ConvertCRLF(input);
  const std::string_view text = platform::Trim(cleaned);
  if (IsIsoDate(text)) {
    // Some publishers write their pubDate as ISO 8601.
    if (ReformattedDate iso = ReformatDCDate(text); !iso.text.empty()) return iso;
  } else if (std::optional<ReformattedDate> date = Rfc822Date(text)) {
    return std::move(*date);
  }
  // The current time is local time already: it carries the local offset, never the feed's zone.
  const sys_seconds now = clock_.now();
  return {FormatArticleDate(zone_.toLocal(now)) + " ", floor<minutes>(zone_.utcOffset(now))};
}

ReformattedDate FeedDates::ReformatAtomDate(std::string_view input) const {
  if (ReformattedDate iso = ReformatDCDate(input); !iso.text.empty()) return iso;
  const std::string cleaned = ConvertCRLF(input);
  return Rfc822Date(platform::Trim(cleaned)).value_or(ReformattedDate{});
}

ItemDate FeedDates::ItemDateAndAge(const ReformattedDate& date) const {
  if (date.text.empty()) return {};
  const sys_seconds now = clock_.now();
  const std::optional<DateTime> reading = ParseArticleDate(date.text);
  const sys_seconds instant = !reading ? now : date.zone ? AsUtc(*reading) - *date.zone : zone_.toUtc(*reading);
  return {FormatArticleDate(zone_.toLocal(instant)), WholeHours(AgeAt(now, instant))};
}

}  // namespace wendrel::app
