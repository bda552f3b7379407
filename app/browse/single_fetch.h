#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/feed/feed_dates.h"
#include "app/feed/normalise.h"
#include "app/store/body_fetch.h"
#include "app/store/history_list.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// How the address bar's client introduces itself; it always asks the server itself, never a cache on the way.
inline constexpr std::string_view kSingleFetchAgent = "MSIE/6.0 (compatible)";
inline constexpr RequestSetup kSingleFetchRequest{kSingleFetchAgent, true};

struct SingleFetchSettings {
  std::filesystem::path newsFolder;
  bool networkClientMode = false;  // the news folder is another machine's: nothing is stored
  NormaliseSettings normalise;
  FetchLimits limits;
};

// An answer too short to hold a feed says so.
inline constexpr std::string_view kTooShortAnswerText = "The answer is too short to be a feed";

// What the browser shows after "Go".
struct SingleFetchOutcome {
  FetchStatus fetch = FetchStatus::Failed;
  bool stored = false;  // the article file was written
  // "file://" and the article file to show in the active tab, or the web page (an HTML answer) for the
  // first tab, which opens it in a tab; empty: nothing to show.
  std::string navigate;
  bool webPage = false;
  // The title of the feed whose article file is shown: as the feed list names it, else its channel title;
  // empty when it has none.
  std::string title;
  // Why no feed was stored: the fetch that failed (FetchFailureText), or why the answer is no feed; empty
  // when it was stored, is a web page, or nothing was to be stored.
  std::string failure;
};

// The title a shown feed goes by: as the feed list names it, else its channel title (storedTitle, the one
// just stored, when given; else the one its article file holds); empty when it has none.
std::string ShownFeedTitle(const xml::TXpDocument& feedList, std::string_view requestUrl,
                           const std::filesystem::path& articleFile,
                           const std::optional<std::string>& storedTitle = std::nullopt);

// What the user is told of a fetch that did not end in a whole answer: what went wrong, then the reason
// the request gave ("The server answered with an error: 404 Not Found"); empty for a whole answer.
std::string FetchFailureText(const FetchedBody& fetched);

// Fetches the address once and, when the answer is a feed, stores it as the feed's article file as the
// poll stores it: a listed feed merges by its own archive setting and gets its item count in the list
// document. Nothing is stored from a request that failed, timed out or was cut, nor in network-client
// mode; why nothing was stored is the outcome's failure. The article file, when there
// is one, is shown; an HTML answer is shown as a web page instead. The answer is decoded by its encoding once,
// the Content-Type's charset taken when the body names none.
// The fetch lets other commands run, which may replace the feed list: feedList gives the list's
// document in use when the answer is stored.
SingleFetchOutcome FetchSingleFeed(std::string_view address, net::THttpCli& client, platform::MessageLoop& loop,
                                   const std::function<xml::TXpDocument&()>& feedList, const FeedDates& dates,
                                   const SingleFetchSettings& settings);

// "Go": the address moves to the top of the history (saved at once), then is fetched and shown as
// FetchSingleFeed does.
SingleFetchOutcome GoBtnClick(std::string_view address, HistoryList& history, net::THttpCli& client,
                              platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                              const FeedDates& dates, const SingleFetchSettings& settings);

}  // namespace wendrel::app
