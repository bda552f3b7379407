#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/poll/topics.h"
#include "app/store/news_ticker_file.h"

namespace wendrel::app {

// What became of one feed in a poll or of a direct fetch.
enum class FeedStatus {
  Stored,        // the article file and count were written
  Skipped,       // the feed's skip lists name this UTC day or hour
  Duplicate,     // another feed of the list has the same address; fetched once
  NetworkError,  // name look-up, connection or transfer failed (error holds the code)
  HttpError,     // the final answer was no 2xx status
  Truncated,     // fewer body bytes arrived than the answer declared, or the feed stops before its end
  Encoded,       // the body came compressed or chunked, which is not asked for
  TooLarge,      // the body, or the text decoded from it, passed kMaxFeedBytes
  TimedOut,      // no byte for the response time, or the whole answer took too long
  NotAFeed,      // an HTML page or any document that is no rss, RDF or feed
  StoreFailed,   // the stored file could not be read or written (message says why)
  Aborted,       // the poll was shut down, or a newer direct fetch replaced this one
};

struct FeedOutcome {
  int index = -1;  // the feed's index in the list; DirectFetchTag for a direct fetch
  std::string url;
  FeedStatus status = FeedStatus::Stored;
  int error = 0;       // the request's error code for NetworkError
  int statusCode = 0;  // the final HTTP status, once one arrived
  std::string message;
  int itemCount = 0;  // items of the stored file
  // A damaged archive that was moved aside before the fresh items were stored.
  std::filesystem::path damagedCopy;
};

struct CycleResult {
  std::vector<FeedOutcome> feeds;  // in the order they finished
  int tickerLines = 0;
  // The local date and time of the end ("LastPolled"); none when feeds were fetched and none was stored.
  std::optional<std::string> polledDate;
};

// How an enclosure download ended.
struct DownloadOutcome {
  std::string url;
  std::filesystem::path file;  // where the enclosure is (or would have been) saved
  bool saved = false;
  std::string message;  // why not, when it was not saved
};

// What the poll, the direct fetch and the enclosure download tell the window. Every call comes on
// the loop thread.
class PollEvents {
 public:
  virtual ~PollEvents() = default;

  // A poll cycle began fetching: the window disables its poll commands and lights the lamps.
  virtual void OnCycleStarted() = 0;
  // At most ten times a second: the feed last answered, and how many of the cycle's feeds are done.
  virtual void OnFeedProgress(const std::string& url, int done, int total) = 0;
  // The cycle ended: the window enables its commands, shows the polled date and refreshes its page.
  virtual void OnCycleEnded(const CycleResult& result) = 0;
  // A feed opened from the tree is stored: the browser shows its article file.
  virtual void OnShowFile(const std::filesystem::path& articleFile) = 0;
  // A feed opened from the tree could not be fetched or stored.
  virtual void OnDirectFetchFailed(const FeedOutcome& outcome) = 0;
  // Network-client mode reloaded the feed list: the window shrinks the tree and shows the list.
  virtual void OnNetworkClientReload() = 0;
  // The ticker's new items, read from newsticker.txt.
  virtual void OnTickerItems(const std::vector<TickerItem>& items) = 0;
  // A headline hit a topic: the tray shows the alerts.
  virtual void OnTopicAlerts(const TopicAlerts& alerts) = 0;

  // An enclosure download began, advanced (total -1 when unknown) and ended.
  virtual void OnDownloadStarted(const std::string& url, const std::filesystem::path& file) = 0;
  virtual void OnDownloadProgress(long long received, long long total) = 0;
  virtual void OnDownloadEnded(const DownloadOutcome& outcome) = 0;
  // Plays an enclosure: hands its http(s) address to the desktop's handler for its type. False when no
  // program took it.
  virtual bool OpenUrl(const std::string& url) = 0;
};

}  // namespace wendrel::app
