#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/feed_dates.h"
#include "app/store/file_replace.h"

namespace wendrel::app {

inline constexpr std::string_view kLocalSearchFileName = "localsearch.xml";
inline constexpr std::string_view kLocalSearchChannelTitle = "Internal Search";
inline constexpr std::string_view kSearchingCaption = "Searching for ";
// A phrase is split into at most this many words; the last keeps any further blanks.
inline constexpr int kMaxSearchWords = 6;

// What to search for; a phrase search when the phrase is set, else an age search (the phrase wins
// when both are set). Both empty: no search.
struct LocalSearchRequest {
  std::string hours;
  std::string phrase;
  bool caseSensitive = false;
};

// A phrase as it is searched: case-folded (platform::FoldCase) unless case-sensitive, split at blanks into
// words, each of which must occur; a phrase in double quotes, or one without inner blanks, is one exact piece.
struct SearchPhrase {
  std::string text;                // the phrase as searched (quotes removed)
  std::vector<std::string> words;  // the pieces that must all occur; one piece: text itself
};
SearchPhrase PrepareSearchPhrase(std::string_view phrase, bool caseSensitive);
// True when every piece occurs in the text (already case-folded when the search ignores case).
bool PhraseMatches(const SearchPhrase& phrase, std::string_view text);

// "Search Results for: " and the phrase as searched, or "Headlines that are no more than N hours old.".
std::string LocalSearchTitle(const LocalSearchRequest& request);

struct LocalSearchFolders {
  std::filesystem::path feedList;    // the feed list file, whose feeds are searched
  std::filesystem::path newsFolder;  // the article files, their headlines.xsl and its images
  std::filesystem::path appFolder;   // where localsearch.xml is written
};

struct LocalSearchResult {
  std::string title;           // the page's search title, also the first tab's caption
  std::filesystem::path page;  // localsearch.xml
  int hits = 0;
};

// Searches the article file of every feed of the list once, in list order: a phrase in each item's
// title and description, or an age of no more than the hours, counted from the item's stored date as
// the merge counts it. A missing or damaged article file is passed over. The hits are copied, each
// once, into a results page in the article-file form, saved as localsearch.xml in the program folder,
// with a headlines.xsl beside it: the news folder's, or the built-in headline sheet when it has none.
// None when the request names no search. Raises StoreError when the page cannot be written, and
// std::invalid_argument when the hours are not a number. The lamp, when given, is dimmed (false) as
// each item is searched and lit again (true) after each article file.
using SearchLamp = std::function<void(bool lit)>;
std::optional<LocalSearchResult> LocalSearch(const LocalSearchRequest& request, const LocalSearchFolders& folders,
                                             const FeedDates& dates, const SearchLamp& lamp = {},
                                             const Disk& disk = RealDisk());

}  // namespace wendrel::app
