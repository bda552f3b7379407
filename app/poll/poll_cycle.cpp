#include "app/poll/poll_cycle.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "app/feed/article_date.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/local_file_names.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/poll/feed_store_job.h"
#include "app/store/content_children.h"
#include "app/store/feed_response.h"
#include "app/store/news_ticker_file.h"
#include "platform/text_kit.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

constexpr std::uintptr_t kCrawlTimer = 1;
constexpr std::uintptr_t kActiveTimer = 2;
constexpr std::uintptr_t kNewTickerTimer = 3;
constexpr std::uintptr_t kCrawlTimeout = 4;
constexpr unsigned kFreeRetired = platform::WM_USER + 1;

// Descriptors left for everything else (lists, store jobs, the window) when the cap is worked out.
constexpr long kReservedDescriptors = 32;
// The skip lists stand before the first item; no more than this is read to find them.
constexpr std::size_t kMaxArticleHeadBytes = 1 << 20;

// How many feed requests may run at once with the descriptors the process may still open.
int FetchCapForDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMaxParallelFetches;
  long open = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
    ++open;
  long spare = static_cast<long>(limit.rlim_cur) - open - kReservedDescriptors;
  return static_cast<int>(std::clamp<long>(spare / 2, 1, kMaxParallelFetches));
}

// The texts of every <tag>...</tag> in text, without surrounding blanks.
std::vector<std::string> ElementTexts(std::string_view text, std::string_view tag) {
  std::vector<std::string> texts;
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
    at += open.size();
    std::size_t end = text.find(close, at);
    if (end == std::string_view::npos) break;
    texts.emplace_back(platform::Trim(text.substr(at, end - at), platform::kAsciiSpace));
  }
  return texts;
}

// An article file's text up to its first item, where the skip lists stand.
std::string ArticleHead(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head;
  char block[8192];
  while (in && head.size() < kMaxArticleHeadBytes) {
    in.read(block, sizeof block);
    head.append(block, static_cast<std::size_t>(in.gcount()));
    if (std::size_t item = head.find("<item"); item != std::string::npos) {
      head.resize(item);
      break;
    }
  }
  return head;
}

// A store job is expected to build about this many times the bytes of its decoded text and, when it merges, of
// the stored archive, and this much whatever its size (the sheet, the trees of one part of its items): the
// store path peaks below that for any shape of items.
constexpr std::size_t kStoreMemoryPerByte = 8;
constexpr std::size_t kStoreMemoryPerJob = 1 << 20;

// What the store job is expected to build; archiveMayExist is false when the feed is known to have no file.
std::size_t ExpectedStoreMemory(const StoreJob& job, bool archiveMayExist) {
  // A converted body's text may be larger than its bytes, up to the limit of the text.
  std::size_t bytes = DecodedTextBytes(job.encoding, job.body.size());
  std::error_code error;
  if (job.limit.archive && archiveMayExist) {
    const std::uintmax_t stored = std::filesystem::file_size(job.articleFile, error);
    if (!error) bytes += static_cast<std::size_t>(stored);
  }
  return kStoreMemoryPerByte * bytes + kStoreMemoryPerJob;
}

}  // namespace

PollCycle::PollCycle(platform::MessageLoop& loop, PollEvents& events, const ListSlot& feedList,
                     const ListSlot& topicList, const FeedDates& dates, PollTimings timings, const Disk& disk,
                     std::size_t heldBodyBudget)
    : loop_(loop),
      events_(events),
      feedList_(feedList),
      topicList_(topicList),
      dates_(dates),
      timings_(timings),
      disk_(disk),
      heldBodyBudget_(heldBodyBudget),
      pool_(loop),
      enclosures_(loop, events, disk) {
  // The normalising sheet is built before any worker reads it.
  NormaliseSheet();
  window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t wparam, std::intptr_t) { OnMessage(msg, wparam); });
}

PollCycle::~PollCycle() {
  Shutdown();
  loop_.destroyWindow(window_);
}

void PollCycle::UpdateSetup(PollSettings settings) {
  const bool newInterval = !std::exchange(setUp_, true) || settings.pollIntervalMs != settings_.pollIntervalMs;
  settings_ = std::move(settings);
  enclosures_.UpdateSetup({settings_.podTypes, settings_.podFolder, settings_.responseTimeMs});
  if (!shutDown_ && newInterval) SetTimer(kCrawlTimer, settings_.pollIntervalMs);
}

void PollCycle::SetTimer(std::uintptr_t timer, int intervalMs) {
  if (intervalMs > 0)
    loop_.setTimer(window_, timer, std::chrono::milliseconds(intervalMs));
  else
    loop_.killTimer(window_, timer);
}

void PollCycle::OnMessage(unsigned msg, std::uintptr_t wparam) {
  if (msg == platform::WM_TIMER) {
    OnTimer(wparam);
  } else if (msg == kFreeRetired) {
    retired_.clear();
  }
}

void PollCycle::OnTimer(std::uintptr_t timer) {
  switch (timer) {
    case kCrawlTimer: CrawlBtnClick(PollTrigger::CrawlTimer); break;
    case kActiveTimer: ActiveTimerTimer(); break;
    case kNewTickerTimer: NewTickerTimerTimer(); break;
    case kCrawlTimeout: CrawlTimeoutTimer(); break;
  }
}

void PollCycle::ActiveTimerTimer() {
  loop_.killTimer(window_, kActiveTimer);
  activeTimerOn_ = false;
}

void PollCycle::NewTickerTimerTimer() {
  loop_.killTimer(window_, kNewTickerTimer);
  CrawlBtnClick(PollTrigger::NewTickerTimer);
}

void PollCycle::MPolledClick(const std::function<bool(std::string_view question)>& confirm) {
  if (confirm(kPollNowQuestion)) CrawlBtnClick();
}

void PollCycle::NoteBrowsing() {
  if (shutDown_) return;
  activeTimerOn_ = true;
  loop_.setTimer(window_, kActiveTimer, timings_.browsingHold);
}

void PollCycle::ArmNewTicker() {
  if (!shutDown_) loop_.setTimer(window_, kNewTickerTimer, timings_.newTicker);
}

void PollCycle::CrawlBtnClick(PollTrigger trigger) {
  if (shutDown_) return;
  if (trigger == PollTrigger::CrawlTimer && activeTimerOn_) {
    loop_.setTimer(window_, kCrawlTimer, timings_.putOff);
    return;
  }
  // A cycle that runs keeps its requests and ticker lines; a second one starts nothing.
  if (cycle_) return;
  if (settings_.networkClientMode)
    NetworkClientReload();
  else
    CrawlSites();
  SetTimer(kCrawlTimer, settings_.pollIntervalMs);
}

void PollCycle::NetworkClientReload() {
  // The feed list and the news folder belong to the machine that polls: read them, write nothing.
  if (feedList_) feedList_->Load();
  if (std::optional<std::vector<TickerItem>> items = LoadNetworkTicker(settings_.newsFolder))
    events_.OnTickerItems(*items);
  events_.OnNetworkClientReload();
}

void PollCycle::CrawlSites() {
  Cycle& cycle = cycle_.emplace();
  if (topicList_ && topicList_->loaded()) cycle.topics = CreateTopicList(topicList_->dom().Document());
  cycle.ticker =
      std::make_unique<TickerCycle>(settings_.ticker, [this](const std::string& title, const std::string& description) {
        if (CompareTopic(cycle_->topics, title, description, alerts_)) events_.OnTopicAlerts(alerts_);
      });
  if (ListFile* feedList = LoadedFeedList()) {
    auto feeds = feedList->dom().Document().GetElementsByTagName(u"xmlurl");
    int index = 0;
    for (const auto& node : *feeds) {
      std::string url = NodeText(*node);
      cycle.feedElements[ConvertSpace(url)] = static_cast<xml::TXpElement*>(node.get());
      cycle.waiting.push_back({index++, std::move(url)});
    }
  }
  cycle.total = static_cast<int>(cycle.waiting.size());
  std::error_code error;
  std::filesystem::create_directories(settings_.newsFolder, error);
  for (std::filesystem::directory_iterator it(settings_.newsFolder, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file(error)) cycle.articleFiles.insert(it->path().filename().string());
  fetchCap_ = FetchCapForDescriptors();
  events_.OnCycleStarted();
  loop_.setTimer(window_, kCrawlTimeout, timings_.sweep);
  StartWaitingRequests();
  CheckEnd();
}

bool PollCycle::SkippedNow(const std::string& url) const {
  std::filesystem::path file = ArticleFile(url);
  if (!cycle_->articleFiles.contains(file.filename().string())) return false;
  const std::string head = ArticleHead(file);
  const std::string day = dates_.GetZuluInfo("Day");
  const std::string hour = dates_.GetZuluInfo("Hour");
  for (const std::string& skip : ElementTexts(head, "day"))
    if (skip == day) return true;
  for (const std::string& skip : ElementTexts(head, "hour"))
    if (skip == hour) return true;
  return false;
}

void PollCycle::StartWaitingRequests() {
  // A request that cannot start ends inside Start and asks for the next one; this loop takes it.
  if (startingRequests_) return;
  startingRequests_ = true;
  while (cycle_ && !cycle_->waiting.empty() && inFlight() < fetchCap_ && !BodyBudgetUsedUp()) {
    Feed feed = std::move(cycle_->waiting.front());
    cycle_->waiting.pop_front();
    FeedOutcome outcome;
    outcome.index = feed.index;
    outcome.url = feed.url;
    if (!cycle_->requested.insert(ConvertSpace(feed.url)).second) {
      outcome.status = FeedStatus::Duplicate;
      FeedFinished(outcome);
    } else if (SkippedNow(feed.url)) {
      outcome.status = FeedStatus::Skipped;
      FeedFinished(outcome);
    } else {
      cycle_->anyRequested = true;
      UpdateSite(feed.url, feed.index);
    }
  }
  startingRequests_ = false;
}

std::unique_ptr<FeedFetch> PollCycle::NewFetch(int index, const std::string& url) {
  return std::make_unique<FeedFetch>(
      loop_, index, url, [this](FeedFetch& fetch) { FetchDone(fetch); }, [this](FeedFetch& fetch) { BodyGrew(fetch); });
}

std::size_t PollCycle::heldBodyBytes() const {
  std::size_t bytes = queuedBodyBytes_;
  for (const auto& entry : fetches_) bytes += entry.first->received();
  return bytes;
}

bool PollCycle::AnotherFetchReads(const FeedFetch* fetch) const {
  return std::any_of(fetches_.begin(), fetches_.end(),
                     [fetch](const auto& entry) { return entry.first != fetch && !entry.first->paused(); });
}

void PollCycle::BodyGrew(FeedFetch& fetch) {
  // A direct fetch is the user's and always reads on.
  if (!fetches_.contains(&fetch) || !BodyBudgetUsedUp()) return;
  // Past the budget a request reads on only alone, and only while no body waits for the pool: the pool's
  // stores make room, and else it does by ending.
  if (queuedBodyBytes_ > 0 || AnotherFetchReads(&fetch)) fetch.Pause();
}

void PollCycle::ResumeFetches() {
  if (!BodyBudgetUsedUp()) {
    for (const auto& entry : fetches_)
      if (entry.first->paused()) entry.first->Resume();
    return;
  }
  if (queuedBodyBytes_ > 0 || AnotherFetchReads(nullptr)) return;
  // The one nearest its end reads on alone, so that the cycle moves on even with bodies larger than the budget.
  auto nearest = std::max_element(fetches_.begin(), fetches_.end(), [](const auto& a, const auto& b) {
    return a.first->received() < b.first->received();
  });
  if (nearest != fetches_.end()) nearest->first->Resume();
}

void PollCycle::UpdateSite(const std::string& url, int index) {
  std::unique_ptr<FeedFetch> fetch = NewFetch(index, url);
  FeedFetch* raw = fetch.get();
  fetches_.emplace(raw, std::move(fetch));
  raw->Start();
}

void PollCycle::FetchDone(FeedFetch& fetch) {
  // The client raised this event, so it is freed from a message of its own.
  std::unique_ptr<FeedFetch> owned;
  if (auto it = fetches_.find(&fetch); it != fetches_.end()) {
    owned = std::move(it->second);
    fetches_.erase(it);
  } else if (directFetch_.get() == &fetch) {
    owned = std::move(directFetch_);
  } else {
    return;  // a direct fetch replaced by a newer one
  }
  if (fetch.outcome().status == FeedStatus::Stored)
    SubmitStore(fetch);
  else
    FeedFinished(fetch.outcome());
  retired_.push_back(std::move(owned));
  loop_.postMessage(window_, kFreeRetired);
  if (fetches_.empty() && !directFetch_) loop_.killTimer(window_, kCrawlTimeout);
  ResumeFetches();
  // The end is tested after every request, whatever became of it.
  StartWaitingRequests();
  CheckEnd();
}

void PollCycle::SubmitStore(FeedFetch& fetch) {
  const FeedOutcome outcome = fetch.outcome();
  xml::TXpElement* feed = FeedOfRequest(fetch.url());
  StoreJob job;
  job.body = fetch.takeBody();
  job.articleFile = ArticleFile(fetch.url());
  job.limit = FeedArticleLimit(feed);
  job.normalise.staleLimitHours = job.limit.archive ? job.limit.staleLimitHours.value_or(0) : 0;
  job.normalise.podTypes = settings_.podTypes;
  job.normalise.feedAddress = fetch.finalUrl();
  job.encoding = DetectFeedEncoding(job.body, fetch.charset());
  job.lengthDeclared = fetch.lengthDeclared();
  const std::size_t bytes = job.body.size();
  queuedBodyBytes_ += bytes;
  const std::size_t memory =
      ExpectedStoreMemory(job, !cycle_ || cycle_->articleFiles.contains(job.articleFile.filename().string()));
  if (outcome.index < DirectFetchTag && cycle_) ++cycle_->storing;
  std::string key = job.articleFile.string();
  const std::uint64_t serial = directFetchSerial_;
  // Only the stored items that make ticker lines travel back to the loop thread; a direct fetch adds none.
  const bool addsTickerLines = outcome.index < DirectFetchTag && cycle_;
  if (addsTickerLines) job.tickerLines = cycle_->ticker->settings();
  auto work = [this, job = std::move(job), outcome, bytes, serial, addsTickerLines]() mutable -> StorePool::Completion {
    StoreJobResult result = RunStoreJob(std::move(job), dates_, disk_);
    if (!addsTickerLines) std::vector<TickerArticle>().swap(result.stored.items);
    return [this, result = std::move(result), outcome, bytes, serial]() mutable {
      FeedOutcome done = outcome;
      done.status = result.status;
      done.message = std::move(result.message);
      done.itemCount = result.stored.itemCount;
      done.damagedCopy = result.stored.damagedCopy;
      if (!done.damagedCopy.empty()) done.message = "The damaged archive was moved to " + done.damagedCopy.string();
      if (result.stored.droppedByCap > 0)
        done.message +=
            (done.message.empty() ? "" : "; ") + done.url + ": " + ArticleCapText(result.stored.droppedByCap);
      Stored(done, result.stored, bytes, serial);
    };
  };
  pool_.Submit(std::move(key), std::move(work), memory);
}

void PollCycle::Stored(const FeedOutcome& outcome, const StoredArticles& articles, std::size_t bodyBytes,
                       std::uint64_t directSerial) {
  queuedBodyBytes_ -= bodyBytes;
  const bool direct = outcome.index >= DirectFetchTag;
  if (!direct && cycle_) --cycle_->storing;
  if (outcome.status == FeedStatus::Stored) {
    if (xml::TXpElement* feed = FeedOfRequest(outcome.url)) SetFeedCount(*feed, outcome.itemCount);
  }
  if (direct && directSerial != directFetchSerial_) {
    // A newer direct fetch replaced this one while it was being stored: only the newest is shown.
  } else if (direct) {
    if (outcome.status == FeedStatus::Stored) {
      // Outside a cycle the new count is written now; a running cycle writes it at its end.
      if (!cycle_) SaveFeedList();
      events_.OnShowFile(ArticleFile(outcome.url));
    } else {
      events_.OnDirectFetchFailed(outcome);
    }
  } else {
    if (outcome.status == FeedStatus::Stored && cycle_) {
      cycle_->anyStored = true;
      cycle_->ticker->AddFeed(articles.items, outcome.index);
    }
    FeedFinished(outcome);
  }
  ResumeFetches();
  StartWaitingRequests();
  CheckEnd();
}

void PollCycle::FeedFinished(const FeedOutcome& outcome) {
  if (outcome.index >= DirectFetchTag) {
    events_.OnDirectFetchFailed(outcome);
    return;
  }
  if (!cycle_) return;
  cycle_->result.feeds.push_back(outcome);
  ++cycle_->done;
  auto now = FeedFetch::Clock::now();
  if (now - lastProgress_ >= timings_.progress) {
    lastProgress_ = now;
    events_.OnFeedProgress(outcome.url, cycle_->done, cycle_->total);
  }
}

void PollCycle::CheckEnd() {
  if (!cycle_ || cycle_->ending) return;
  if (!cycle_->waiting.empty() || !fetches_.empty() || cycle_->storing > 0) return;
  EndCycle();
}

void PollCycle::EndCycle() {
  Cycle& cycle = *cycle_;
  cycle.ending = true;
  if (!directFetch_) loop_.killTimer(window_, kCrawlTimeout);
  cycle.result.tickerLines = cycle.ticker->lineCount();
  // A cycle that fetched feeds and stored none failed in every one and keeps the last date; one that
  // fetched nothing (every feed skipped at this day or hour) failed in nothing.
  if (cycle.anyStored || !cycle.anyRequested) cycle.result.polledDate = ShowPolledDate();
  std::optional<std::string> listText;
  if (ListFile* feedList = LoadedFeedList(); feedList && cycle.anyStored) listText = feedList->Text();
  std::filesystem::path listFile = feedList_ ? feedList_->fileName() : std::filesystem::path();
  std::filesystem::path newsFolder = settings_.newsFolder;
  std::vector<std::string> lines = cycle.ticker->lines();
  // The list's own key keeps this write in order with a direct fetch's.
  pool_.Submit(listFile.string(), [=, this]() -> StorePool::Completion {
    std::string error;
    std::optional<std::vector<TickerItem>> items;
    try {
      if (listText) ReplaceFile(listFile, *listText, disk_);
      WriteNewsTicker(newsFolder, lines, disk_);
      items = LoadNetworkTicker(newsFolder);
    } catch (const StoreError& failure) {
      error = failure.what();
    }
    return [this, items = std::move(items), error]() mutable { CycleEnded(std::move(items), std::move(error)); };
  });
}

void PollCycle::CycleEnded(std::optional<std::vector<TickerItem>> items, std::string error) {
  CycleResult result = std::move(cycle_->result);
  cycle_.reset();
  if (!error.empty()) {
    FeedOutcome failure;
    failure.status = FeedStatus::StoreFailed;
    failure.message = std::move(error);
    result.feeds.push_back(std::move(failure));
  }
  if (items) events_.OnTickerItems(*items);
  events_.OnCycleEnded(result);
}

void PollCycle::SaveFeedList() {
  ListFile* feedList = LoadedFeedList();
  if (!feedList) return;
  std::filesystem::path listFile = feedList->fileName();
  std::string text = feedList->Text();
  pool_.Submit(listFile.string(), [=, this]() -> StorePool::Completion {
    try {
      ReplaceFile(listFile, text, disk_);
    } catch (const StoreError&) {
      // The count stays in memory and is written with the next cycle's end.
    }
    return {};
  });
}

void PollCycle::ShowArticles(const std::string& url) {
  if (shutDown_) return;
  std::filesystem::path file = ArticleFile(url);
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) {
    events_.OnShowFile(file);
    return;
  }
  // A network client reads what another machine stores; it never fetches or writes.
  if (settings_.networkClientMode) return;
  // The newest fetch replaces an earlier one that has not arrived yet.
  if (directFetch_) {
    retired_.push_back(std::move(directFetch_));
    loop_.postMessage(window_, kFreeRetired);
  }
  std::filesystem::create_directories(settings_.newsFolder, error);
  ++directFetchSerial_;
  directFetch_ = NewFetch(DirectFetchTag, url);
  loop_.setTimer(window_, kCrawlTimeout, timings_.sweep);
  directFetch_->Start();
}

void PollCycle::CrawlTimeoutTimer() {
  auto now = FeedFetch::Clock::now();
  std::chrono::milliseconds responseTime(settings_.responseTimeMs);
  std::vector<FeedFetch*> fetches;
  for (auto& [raw, fetch] : fetches_) fetches.push_back(raw);
  if (directFetch_) fetches.push_back(directFetch_.get());
  for (FeedFetch* fetch : fetches) fetch->CheckTime(now, responseTime);
}

void PollCycle::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  for (std::uintptr_t timer : {kCrawlTimer, kActiveTimer, kNewTickerTimer, kCrawlTimeout})
    loop_.killTimer(window_, timer);
  enclosures_.Stop();
  // Freeing a client ends its connection without any further event.
  fetches_.clear();
  directFetch_.reset();
  pool_.Shutdown();
  cycle_.reset();
  queuedBodyBytes_ = 0;
}

std::filesystem::path PollCycle::ArticleFile(const std::string& url) const { return settings_.newsFolder / Strip(url); }

ListFile* PollCycle::LoadedFeedList() const { return feedList_ && feedList_->loaded() ? feedList_.get() : nullptr; }

xml::TXpElement* PollCycle::FeedOfRequest(const std::string& url) const {
  ListFile* feedList = LoadedFeedList();
  if (!feedList) return nullptr;
  const std::string requestUrl = ConvertSpace(url);
  if (cycle_) {
    auto found = cycle_->feedElements.find(requestUrl);
    // The list may have been reloaded since the cycle began; then its elements are searched again.
    if (found != cycle_->feedElements.end() && found->second->GetOwnerDocument() == &feedList->dom().Document())
      return found->second.get();
  }
  return FindFeedOfRequest(feedList->dom().Document(), requestUrl);
}

std::string PollCycle::ShowPolledDate() const { return FormatArticleDate(dates_.zone().toLocal(dates_.clock().now())); }

}  // namespace wendrel::app
