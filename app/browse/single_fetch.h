#pragma once

#include <filesystem>
#include <functional>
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

// What the browser shows after "Go".
struct SingleFetchOutcome {
  FetchStatus fetch = FetchStatus::Failed;
  bool stored = false;  // the article file was written
  // "file://" and the article file to show in the active tab, or the web page (an HTML answer) for the
  // first tab, which opens it in a tab; empty: nothing to show.
  std::string navigate;
  bool webPage = false;
};

// Fetches the address once and, when the answer is a feed, stores it as the feed's article file as the
// poll stores it: a listed feed merges by its own archive setting and gets its item count in the list
// document. Nothing is stored from a request that failed, timed out or was cut, nor in network-client
// mode. The article file, when there is one, is shown; an HTML answer is shown as a web page instead.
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
