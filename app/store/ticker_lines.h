#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// The index of a single feed opened from the tree rather than polled; it adds no ticker lines.
inline constexpr int DirectFetchTag = 1000000;
// Titles shorter than this never reach the ticker.
inline constexpr std::size_t kMinTickerTitleLength = 4;
// The ticker shows at most this many characters of a title: a longer one would give an item wider
// than any screen, and another machine may write the ticker file in network-client mode.
inline constexpr std::size_t kMaxTickerTitleChars = 300;
// A longer link is dropped rather than cut, since a cut address leads somewhere else.
inline constexpr std::size_t kMaxTickerLinkBytes = 4096;

// What the ticker reads of one stored item: its first, second, third and fifth children.
struct TickerArticle {
  std::string title;
  std::string description;
  std::string link;
  std::string ageText;
};

struct TickerSettings {
  int hours = 5;      // an item whose shown age in hours is below this is new
  int articles = 10;  // per feed, lines are added while fewer than this many + 1 were added
};

// The hour count an age label shows after its first ">" ("3" of "...">3 hours old </span>"), or
// 100 when none is shown there.
int ShownAgeHours(std::string_view ageText);

// True when an item with this age label is young enough for the ticker.
bool IsTickerAge(std::string_view ageText, int tickerHours);

// The link as the ticker may follow it: http and https addresses of at most kMaxTickerLinkBytes and
// without control characters, else empty.
std::string TickerLink(std::string_view link);

// The link a click on a ticker item follows: a web address as TickerLink takes it, or, as it is, one of the
// reader's own pages that the ticker's starting items link to; else empty.
std::string TickerClickLink(std::string_view link, const std::vector<std::string>& ownPages);

// The title as the ticker shows it: its first kMaxTickerTitleChars characters (UTF-8), never cutting
// a character in two.
std::string_view TickerTitle(std::string_view title);

// One line of newsticker.txt: "|T" n "|" title "|H" n "|" link "|". The title is cut as TickerTitle
// cuts it, a "|" in it becomes "/", CR and LF become blanks, and a link that TickerLink refuses is
// left empty, so a line always reads back as the same title and link.
std::string TickerLine(int n, std::string_view title, std::string_view link);

// The text the ticker draws for a stored title, which is HTML for the headline page: the text the page shows
// ("x<y" for "x&lt;y", "AT&T" for "AT&amp;T"), tags left out.
std::string TickerText(std::string_view storedTitle);

// Whether an item makes a ticker line: young enough for the ticker, with a title of kMinTickerTitleLength
// characters or more.
bool IsNewTickerArticle(const TickerArticle& item, const TickerSettings& settings);
// How many items of one feed make ticker lines at the most: settings.articles + 1.
std::size_t MaxTickerArticles(const TickerSettings& settings);

// Keeps of one feed's items (in file order) those that make ticker lines (IsNewTickerArticle), at most
// MaxTickerArticles of them.
void KeepNewTickerArticles(std::vector<TickerArticle>& items, const TickerSettings& settings);

// The ticker lines of one poll cycle, numbered on across all feeds of the cycle.
class TickerCycle {
 public:
  using TopicMatcher = std::function<void(const std::string& title, const std::string& description)>;

  TickerCycle(TickerSettings settings, TopicMatcher compareTopic)
      : settings_(settings), compareTopic_(std::move(compareTopic)) {}

  // Adds the lines of one stored feed's items (in file order) and matches each added headline
  // against the topics. A direct fetch (tag DirectFetchTag or above) adds nothing.
  void AddFeed(std::vector<TickerArticle> items, int tag);

  const TickerSettings& settings() const { return settings_; }

  const std::vector<std::string>& lines() const { return lines_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }

 private:
  TickerSettings settings_;
  TopicMatcher compareTopic_;
  std::vector<std::string> lines_;
};

}  // namespace wendrel::app
