/*
 * Builds the lines of the ticker file from stored feed items. TickerCycle::AddFeed first narrows
 * one feed's items with KeepNewTickerArticles, which keeps those with a young enough age label and
 * a long enough title, at most settings.articles + 1 of them. It then turns each kept item into a
 * numbered line through TickerText and TickerLine, and hands the stored title and description to
 * the topic matcher. Titles are cut and links are refused here, so that a line never grows
 * unbounded or carries an address the ticker must not follow.
 */
#include "app/store/ticker_lines.h"

#include <algorithm>
#include <charconv>

#include "app/feed/html_sanitiser.h"
#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

// Answered when a label shows no hour count after its ">"; with tickerHours at 100 or less, such a
// "hours old" label never counts as new.
constexpr int kNoShownAge = 100;

// Characters, not bytes, of UTF-8 text: continuation bytes are not counted.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// "|" separates a ticker line's fields and a line break ends the line, so either one inside a
// title or link would split it when read back.
std::string LineSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (char c : text) {
    if (c == '|')
      safe += '/';
    else if (c == '\r' || c == '\n')
      safe += ' ';
    else
      safe += c;
  }
  return safe;
}

}  // namespace

int ShownAgeHours(std::string_view ageText) {
  std::size_t close = ageText.find('>');
  if (close == std::string_view::npos) return kNoShownAge;
  std::string_view shown = ageText.substr(close + 1);
  // The whole number is read, so that a label of thousands of hours is not taken for its first two digits.
  int hours = 0;
  auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), hours);
  // from_chars skips no blanks, so "> 3 hours old" answers kNoShownAge, as does a count too large
  // for int.
  if (error != std::errc() || end == shown.data()) return kNoShownAge;
  return hours;
}

bool IsTickerAge(std::string_view ageText, int tickerHours) {
  if (ContainsText(ageText, "hour old")) return true;
  return ContainsText(ageText, "hours old") && ShownAgeHours(ageText) < tickerHours;
}

std::string TickerLink(std::string_view link) {
  if (link.size() > kMaxTickerLinkBytes) return {};
  // A control character (NUL, ESC, a line break) has no place in an address and could cut or hide it.
  if (std::any_of(link.begin(), link.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return {};
  std::string lower = platform::LowerCase(link.substr(0, 8));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return std::string(link);
  return {};
}

std::string TickerClickLink(std::string_view link, const std::vector<std::string>& ownPages) {
  if (std::find(ownPages.begin(), ownPages.end(), link) != ownPages.end()) return std::string(link);
  return TickerLink(link);
}

std::string_view TickerTitle(std::string_view title) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
    // Only lead bytes are counted, so when the count reaches the limit, i sits at the start of
    // character 301; cutting there keeps whole characters, e.g. 300 two-byte characters end at
    // byte 600.
    if (count++ == kMaxTickerTitleChars) return title.substr(0, i);
  }
  return title;
}

std::string TickerLine(int n, std::string_view title, std::string_view link) {
  std::string number = std::to_string(n);
  return "|T" + number + "|" + LineSafe(TickerTitle(title)) + "|H" + number + "|" + LineSafe(TickerLink(link)) + "|";
}

std::string TickerText(std::string_view storedTitle) {
  // Most titles hold neither "&" nor "<" and need no parse.
  if (storedTitle.find_first_of("&<") == std::string_view::npos) return std::string(storedTitle);
  return HtmlText(storedTitle);
}

bool IsNewTickerArticle(const TickerArticle& item, const TickerSettings& settings) {
  return IsTickerAge(item.ageText, settings.hours) && CharacterCount(item.title) >= kMinTickerTitleLength;
}

std::size_t MaxTickerArticles(const TickerSettings& settings) {
  // A negative setting allows no lines; articles 10 allows 11 per feed.
  return settings.articles < 0 ? 0 : static_cast<std::size_t>(settings.articles) + 1;
}

void KeepNewTickerArticles(std::vector<TickerArticle>& items, const TickerSettings& settings) {
  std::size_t kept = 0;
  // Compacts in place, keeping file order, and stops once the maximum is kept, so later items are
  // never examined.
  for (std::size_t i = 0; i < items.size() && kept < MaxTickerArticles(settings); ++i) {
    if (!IsNewTickerArticle(items[i], settings)) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

void TickerCycle::AddFeed(std::vector<TickerArticle> items, int tag) {
  if (tag >= DirectFetchTag) return;
  KeepNewTickerArticles(items, settings_);
  for (const TickerArticle& item : items) {
    // The number is read before the push, so a cycle's first line is 0 and each feed continues
    // from the previous feed's count.
    lines_.push_back(TickerLine(lineCount(), TickerText(item.title), item.link));
    if (compareTopic_) compareTopic_(item.title, item.description);
  }
}

}  // namespace wendrel::app
