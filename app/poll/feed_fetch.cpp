/*
 * Runs one feed request through a BodyFetch of its own. The constructor builds the request with
 * blanks converted, a byte cap and timeout texts. It routes the fetch's growth and completion to
 * Grew and Fetched. Fetched maps the fetch status to the poll's FeedStatus, copies the error
 * details and then calls done. The outcome keeps the URL as the list spells it.
 */
#include "app/poll/feed_fetch.h"

#include "app/feed/text_filters.h"

namespace wendrel::app {

namespace {

// A whole answer may take this many response times before it is given up.
constexpr int kWholeAnswerResponseTimes = 4;

// Received maps to Stored, meaning the body is ready to be stored, not yet stored.
FeedStatus StatusOf(FetchStatus status) {
  switch (status) {
    case FetchStatus::Received: return FeedStatus::Stored;
    case FetchStatus::Failed: return FeedStatus::NetworkError;
    case FetchStatus::HttpError: return FeedStatus::HttpError;
    case FetchStatus::TimedOut: return FeedStatus::TimedOut;
    case FetchStatus::TooLarge: return FeedStatus::TooLarge;
    case FetchStatus::Truncated: return FeedStatus::Truncated;
    case FetchStatus::Encoded: return FeedStatus::Encoded;
    case FetchStatus::Aborted: return FeedStatus::Aborted;
  }
  // Reached only for a value outside the listed enumerators.
  return FeedStatus::Aborted;
}

BodyFetch::Setup FeedRequest(const std::string& url, std::function<void()> bodyGrew) {
  BodyFetch::Setup setup;
  setup.bodyGrew = std::move(bodyGrew);
  setup.url = ConvertSpace(url);
  setup.maxBytes = static_cast<std::size_t>(kMaxFeedBytes);
  setup.tooLargeText = "The feed is larger than 16 MiB";
  setup.timedOutText = "The feed did not answer in time";
  return setup;
}

}  // namespace

FeedFetch::FeedFetch(platform::MessageLoop& loop, int index, std::string url, Done done, Done bodyGrew)
    : done_(std::move(done)),
      bodyGrew_(std::move(bodyGrew)),
      fetch_(loop, FeedRequest(url, [this] { Grew(); }), [this](BodyFetch&) { Fetched(); }) {
  outcome_.index = index;
  // The url parameter is moved only here, after fetch_'s initialiser has already read it.
  outcome_.url = std::move(url);
}

void FeedFetch::Start() { fetch_.Start(); }

bool FeedFetch::CheckTime(Clock::time_point now, std::chrono::milliseconds responseTime) {
  // With a responseTime of 5000 ms, the request is given up after 5 s without a byte or 20 s in
  // all.
  return fetch_.CheckTime(now, {responseTime, kWholeAnswerResponseTimes * responseTime});
}

void FeedFetch::Grew() {
  if (bodyGrew_) bodyGrew_(*this);
}

void FeedFetch::Fetched() {
  const FetchedBody& fetched = fetch_.outcome();
  outcome_.status = StatusOf(fetched.status);
  outcome_.error = fetched.error;
  outcome_.statusCode = fetched.statusCode;
  outcome_.message = fetched.message;
  if (done_) done_(*this);
}

}  // namespace wendrel::app
