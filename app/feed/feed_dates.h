#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/feed/clock.h"

namespace wendrel::app {

// Feed dates are kept from 1990 to 2099; a year outside is taken for garbage.
inline constexpr int kFirstFeedYear = 1990;
inline constexpr int kLastFeedYear = 2099;

// A feed date turned into the internal text "dd/mm/yyyy hh:mm:ss", still in the feed's own wall time.
struct ReformattedDate {
  std::string text;  // empty when the date was rejected
  // How far the date's zone is ahead of UTC; none when the date is taken as local time.
  std::optional<std::chrono::minutes> zone;
};

// What an item shows of its date: the date in local time in the article-file form, and its age.
struct ItemDate {
  std::string pubDate;          // empty when the item has no usable date
  std::optional<int> ageHours;  // whole hours from the date to now (AgeAt); none without a date
};

// The offset from UTC of a zone written in a feed date: a name of the one table of zone names ("GMT", "UT",
// "Z", "EST", "CEST", "IST" as India's, "AEDT", ...), a numeric offset ("-0500", "+100", "+05:30"), or one
// behind a name of UTC ("GMT+2", "UTC+02:00"). Only the first word counts: a comment behind it ("+0200
// (CEST)") is passed over. None for a zone it does not know, whose date is then taken as local time.
std::optional<std::chrono::minutes> AdjustedZone(std::string_view zone);

// How long before now an instant was; zero for one still to come, so that an item dated ahead of the clock
// counts as new rather than as old as its distance from now.
std::chrono::seconds AgeAt(std::chrono::sys_seconds now, std::chrono::sys_seconds instant);

// A time "24:mm[:ss]" written as "00:mm:ss"; any other time unchanged. The day is not moved on.
std::string Fix2400(std::string_view time);

// Assembles the internal date text from the day/month-name/year part of an RFC 822 date as cut by
// ReformatPubDate ("05/Dec/2006 14:03:07 "). The month is named in any case, whole or by its first three
// letters or more ("Dec", "Sept", "december"); a leap second ("23:59:60") becomes the second before it. None
// when the day is not one or two digits, the month name is unknown or the year lies outside the kept years.
// The result ends in one blank.
std::optional<std::string> MonthCode(std::string_view text);

// The date and time services of the reader, on an injectable clock and local time zone. It borrows
// both, which must outlive it.
class FeedDates {
 public:
  FeedDates(const Clock& clock, const TimeZone& zone) : clock_(clock), zone_(zone) {}

  const Clock& clock() const { return clock_; }
  const TimeZone& zone() const { return zone_; }

  // The current UTC and local time in the article-file form.
  std::string GetSystemTimeUTC() const;
  std::string GetLocalTimeNUTC() const;
  // "Day": the English name of the UTC weekday; "Hour": the UTC hour, 0 to 23, without a leading
  // zero; anything else: the whole UTC date and time.
  std::string GetZuluInfo(std::string_view what) const;
  // Local time minus UTC now, in whole hours (halves to even).
  int LocalZoneHours() const;

  // An ISO 8601 date ("2006-12-05T14:03:07Z"); empty text when it cannot be one of the kept years. A fraction
  // of a second is passed over, a leap second read as the second before it.
  ReformattedDate ReformatDCDate(std::string_view text) const;
  // An RFC 822 date ("Tue, 05 Dec 2006 14:03:07 GMT"), with or without its weekday, weekday and month
  // abbreviated or written out in any case, a fraction of a second passed over; an ISO 8601 date written in
  // its place is read as one. Never empty: a date it cannot read becomes the current local time, with the
  // local offset as its zone.
  ReformattedDate ReformatPubDate(std::string_view text) const;
  // An Atom entry's date: ISO 8601, or RFC 822 as some Atom 0.3 feeds write theirs; empty text when it is
  // neither, as ReformatDCDate.
  ReformattedDate ReformatAtomDate(std::string_view text) const;

  // The item's date in local time and its age now. A date text that names no real day or time dates
  // the item now, which keeps it.
  ItemDate ItemDateAndAge(const ReformattedDate& date) const;

 private:
  const Clock& clock_;
  const TimeZone& zone_;
};

}  // namespace wendrel::app
