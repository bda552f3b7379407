#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/feed/feed_dates.h"
#include "app/poll/enclosure_download.h"
#include "app/poll/feed_fetch.h"
#include "app/poll/poll_events.h"
#include "app/poll/poll_settings.h"
#include "app/poll/store_pool.h"
#include "app/poll/topics.h"
#include "app/store/article_store.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"
#include "app/store/ticker_lines.h"
#include "platform/message_loop.h"
#include "xml/element.h"
#include "xml/ref.h"

namespace wendrel::app {

// At most this many feed requests run at once (fewer when the process may open few descriptors).
inline constexpr int kMaxParallelFetches = 32;
// The body bytes the poll holds at once, received by its requests or waiting to be stored: no request starts
// and a request reads on only alone while they reach it. Four bodies of the largest size, as many body bytes
// as the store pool's budget lets its jobs build on at once.
inline constexpr std::size_t kMaxHeldBodyBytes = 64u << 20;

namespace detail {

// One feed of the list, waiting for its turn.
struct PollFeed {
  int index;
  std::string url;
};
// The state of one running cycle, kept on the loop thread.
struct PollRun {
  std::deque<PollFeed> waiting;
  std::set<std::string> requested;  // addresses asked for this cycle
  int total = 0;
  int done = 0;
  int storing = 0;  // store jobs of the cycle not yet back
  bool ending = false;
  bool anyStored = false;
  bool anyRequested = false;  // a feed was fetched, not passed over for its skip lists or as a duplicate
  std::vector<Topic> topics;
  // The feed list's xmlurl elements by request URL (the last of equal ones), so that a completion
  // need not search the whole list.
  std::unordered_map<std::string, xml::Ref<xml::TXpElement>> feedElements;
  // The names of the article files in the news folder when the cycle began, read in one pass: a feed
  // without one has no skip lists, and asking the file system feed by feed cost the loop thread a
  // lookup for each.
  std::unordered_set<std::string> articleFiles;
  std::unique_ptr<TickerCycle> ticker;
  CycleResult result;
};

}  // namespace detail

inline constexpr std::string_view kPollNowQuestion = "Would you like to poll feeds for new headlines now?";

// Who asked for a poll: an automatic poll is put off while the user browses.
enum class PollTrigger { User, CrawlTimer, NewTickerTimer };

// The poll cycle: fetches every feed of the feed list, stores each answer as the feed's article file
// on the store pool, collects the ticker lines, matches them against the topics and ends when every
// feed is done; also fetches a single feed opened from the tree. Everything but the store jobs runs
// on the loop's thread, and the window hears of it through PollEvents.
class PollCycle {
 public:
  // The lists are reached through the slots their owner keeps them in, so that a list the owner
  // replaces is never used again; the slots and the other references must outlive the cycle.
  PollCycle(platform::MessageLoop& loop, PollEvents& events, const ListSlot& feedList, const ListSlot& topicList,
            const FeedDates& dates, PollTimings timings = {}, const Disk& disk = RealDisk(),
            std::size_t heldBodyBudget = kMaxHeldBodyBytes);
  ~PollCycle();
  PollCycle(const PollCycle&) = delete;
  PollCycle& operator=(const PollCycle&) = delete;

  // New settings. The automatic poll is re-armed when its interval is new; the same interval again (the settings
  // are read at every change of browser tab) lets the countdown run on.
  void UpdateSetup(PollSettings settings);
  const PollSettings& settings() const { return settings_; }

  // Starts a cycle, unless one runs (then nothing happens) or an automatic poll meets a user who is
  // browsing (then it comes back after the put-off). In network-client mode it reloads the feed list
  // and the ticker instead and fetches nothing.
  void CrawlBtnClick(PollTrigger trigger = PollTrigger::User);
  // The "polled" menu command: polls when the user confirms the question.
  void MPolledClick(const std::function<bool(std::string_view question)>& confirm);
  // Shows a feed's article file, fetching it first when it is not stored. A second fetch replaces the
  // first; a network client fetches nothing.
  void ShowArticles(const std::string& url);
  // The user loaded a page: automatic polls wait until browsing has stopped for a while.
  void NoteBrowsing();
  // A poll follows shortly (the ticker window came up nearly empty).
  void ArmNewTicker();
  // Aborts every request and download, drops the queued store jobs and joins the pool's threads.
  void Shutdown();

  // Enclosure links of article pages.
  bool IsEnclosureLink(std::string_view url) const { return enclosures_.IsEnclosureLink(url); }
  bool Follow(const std::string& url, int podView) { return enclosures_.Follow(url, podView); }
  bool SaveAs(const std::string& url, const std::filesystem::path& file) { return enclosures_.SaveAs(url, file); }
  void Stop() { enclosures_.Stop(); }
  const EnclosureDownload& enclosures() const { return enclosures_; }

  // Showing the main window clears the topic alerts.
  void ResetTopicAlerts() { alerts_.Reset(); }
  const TopicAlerts& topicAlerts() const { return alerts_; }

  bool polling() const { return cycle_.has_value(); }
  // Requests of the cycle running now, and how many may run at once.
  int inFlight() const { return static_cast<int>(fetches_.size()); }
  int fetchCap() const { return fetchCap_; }
  // Body bytes received by the cycle's requests in flight and waiting to be stored.
  std::size_t heldBodyBytes() const;

 private:
  using Feed = detail::PollFeed;
  using Cycle = detail::PollRun;

  void OnMessage(unsigned msg, std::uintptr_t wparam);
  void OnTimer(std::uintptr_t timer);
  void ActiveTimerTimer();
  void NewTickerTimerTimer();
  void SetTimer(std::uintptr_t timer, int intervalMs);
  void NetworkClientReload();
  // Begins a cycle: every feed of the list waits for its turn, the first ones start.
  void CrawlSites();
  void StartWaitingRequests();
  // The feed's stored skip lists name the current UTC day or hour.
  bool SkippedNow(const std::string& url) const;
  std::unique_ptr<FeedFetch> NewFetch(int index, const std::string& url);
  // Starts the request of one feed of the cycle.
  void UpdateSite(const std::string& url, int index);
  void FetchDone(FeedFetch& fetch);
  // Keeps the body bytes held near the budget: pauses a request whose body grew past it, and resumes
  // paused ones once there is room, or one when nothing else would make room.
  void BodyGrew(FeedFetch& fetch);
  void ResumeFetches();
  bool BodyBudgetUsedUp() const { return heldBodyBytes() >= heldBodyBudget_; }
  bool AnotherFetchReads(const FeedFetch* fetch) const;
  void SubmitStore(FeedFetch& fetch);
  void Stored(const FeedOutcome& outcome, const StoredArticles& articles, std::size_t bodyBytes,
              std::uint64_t directSerial);
  void FeedFinished(const FeedOutcome& outcome);
  void CheckEnd();
  void EndCycle();
  void CycleEnded(std::optional<std::vector<TickerItem>> items, std::string error);
  void SaveFeedList();
  // Gives up the requests that went too long without a byte or took too long in all.
  void CrawlTimeoutTimer();
  std::filesystem::path ArticleFile(const std::string& url) const;
  // The feed list in use now; nullptr when the owner holds none or it did not parse.
  ListFile* LoadedFeedList() const;
  // The feed list's element of a request; nullptr when the list holds no such feed any more.
  xml::TXpElement* FeedOfRequest(const std::string& url) const;
  // The local date and time a cycle ended, as the window shows it and the settings keep it.
  std::string ShowPolledDate() const;

  platform::MessageLoop& loop_;
  PollEvents& events_;
  const ListSlot& feedList_;
  const ListSlot& topicList_;
  const FeedDates& dates_;
  PollTimings timings_;
  const Disk& disk_;
  const std::size_t heldBodyBudget_;
  PollSettings settings_;
  bool setUp_ = false;  // UpdateSetup has given the settings
  platform::WindowId window_ = platform::kNoWindow;
  StorePool pool_;
  EnclosureDownload enclosures_;
  TopicAlerts alerts_;

  bool activeTimerOn_ = false;
  std::optional<Cycle> cycle_;
  int fetchCap_ = kMaxParallelFetches;
  std::map<FeedFetch*, std::unique_ptr<FeedFetch>> fetches_;  // the cycle's running requests
  std::unique_ptr<FeedFetch> directFetch_;
  std::uint64_t directFetchSerial_ = 0;              // counts direct fetches; only the newest is shown
  std::vector<std::unique_ptr<FeedFetch>> retired_;  // freed from a message of their own
  std::size_t queuedBodyBytes_ = 0;
  bool startingRequests_ = false;
  FeedFetch::Clock::time_point lastProgress_{};
  bool shutDown_ = false;
};

}  // namespace wendrel::app
