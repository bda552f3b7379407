/*
 * Writes article dates as one fixed, zero-padded day-first text and reads them back with a small
 * cursor-based Scanner. ParseArticleDate tries the day-first form first and the ISO form second.
 * Fields are only checked against the calendar once a form has matched.
 */
#include "app/feed/article_date.h"

#include <charconv>
#include <cstdio>

#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

// Scans the text left to right; every read fails softly and leaves the cursor where it was.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Takes at most maxDigits digits and fails below minDigits. With (1, 2) on "123/" it reads 12
  // and leaves "3", so the '/' that follows does not match.
  bool number(int minDigits, int maxDigits, int& value) {
    std::size_t digits = 0;
    while (pos_ + digits < text_.size() && digits < static_cast<std::size_t>(maxDigits) &&
           text_[pos_ + digits] >= '0' && text_[pos_ + digits] <= '9') {
      ++digits;
    }
    if (digits < static_cast<std::size_t>(minDigits)) return false;
    std::from_chars(text_.data() + pos_, text_.data() + pos_ + digits, value);
    pos_ += digits;
    return true;
  }

  bool literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool atEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// "h:mm" or "h:mm:ss" with a one- or two-digit hour.
bool ReadTime(Scanner& in, DateTime& value) {
  if (!in.number(1, 2, value.hour) || !in.literal(':') || !in.number(2, 2, value.minute)) return false;
  // Seconds are optional: without a second colon they keep DateTime's default of 0. A colon with
  // fewer than two digits after it fails the whole time.
  if (in.literal(':') && !in.number(2, 2, value.second)) return false;
  return true;
}

std::optional<DateTime> ParseDayFirst(std::string_view text) {
  Scanner in(text);
  DateTime value;
  if (!in.number(1, 2, value.day) || !in.literal('/') || !in.number(1, 2, value.month) || !in.literal('/') ||
      !in.number(4, 4, value.year)) {
    return std::nullopt;
  }
  // After the year comes either the end or one space and a time, so "1/2/2024" alone means
  // midnight.
  if (!in.atEnd() && !(in.literal(' ') && ReadTime(in, value))) return std::nullopt;
  // Trailing words such as " PM" after the time are refused here.
  if (!in.atEnd()) return std::nullopt;
  return value;
}

std::optional<DateTime> ParseIso(std::string_view text) {
  Scanner in(text);
  DateTime value;
  if (!in.number(4, 4, value.year) || !in.literal('-') || !in.number(2, 2, value.month) || !in.literal('-') ||
      !in.number(2, 2, value.day) || !in.literal('T') || !ReadTime(in, value) || !in.atEnd()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string FormatArticleDate(const DateTime& value) {
  char text[64];
  // The widths are minimums, so day 1 prints as 01 and the year is never cut to four digits.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", value.day, value.month, value.year, value.hour,
                value.minute, value.second);
  return text;
}

std::optional<DateTime> ParseArticleDate(std::string_view text) {
  // Only spaces are trimmed; a tab around the date makes the parse fail.
  text = platform::Trim(text, " ");
  std::optional<DateTime> value = ParseDayFirst(text);
  if (!value) value = ParseIso(text);
  // Both forms only match digit patterns, so "31/02/2024" parses as numbers and is refused here.
  if (!value || !IsValidDateTime(*value)) return std::nullopt;
  return value;
}

}  // namespace wendrel::app
