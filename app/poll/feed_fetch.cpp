#include "app/poll/feed_fetch.h"

#include "app/feed/text_filters.h"
#include "app/store/feed_answer.h"
#include "net/http_request_error.h"

namespace wendrel::app {

namespace {

// A whole answer may take this many response times before it is given up.
constexpr int kWholeAnswerResponseTimes = 4;

std::string AbortReason(FeedStatus why) {
  switch (why) {
    case FeedStatus::TooLarge: return "The feed is larger than 16 MiB";
    case FeedStatus::TimedOut: return "The feed did not answer in time";
    default: return "The request was aborted";
  }
}

}  // namespace

FeedFetch::FeedFetch(platform::MessageLoop& loop, int index, std::string url, Done done)
    : client_(std::make_unique<net::THttpCli>(loop)), done_(std::move(done)) {
  outcome_.index = index;
  outcome_.url = std::move(url);
  client_->URL = ConvertSpace(outcome_.url);
  auto noteByte = [this](net::THttpCli&) { lastByte_ = Clock::now(); };
  client_->OnHeaderData = noteByte;
  client_->OnHeaderEnd = [this](net::THttpCli& http) {
    // An abort ends a header still coming with the client's own 404: only a status the server sent counts.
    if (http.State() == net::httpAborting) return;
    outcome_.statusCode = http.StatusCode();
    if (!AnswerIsFinal2xx()) return;
    // A body declared larger than the limit is not waited for; one within it gets its room at once,
    // which spares growing it block by block.
    if (http.ContentLength() > kMaxFeedBytes)
      Abort(FeedStatus::TooLarge);
    else if (http.ContentLength() > 0)
      body_.reserve(static_cast<std::size_t>(http.ContentLength()));
  };
  client_->OnDocData = [this](net::THttpCli&, const char* buffer, int len) { HttpCrawlDocData(buffer, len); };
  client_->OnRequestDone = [this](net::THttpCli&, net::THttpRequest, int error) { HttpCrawlRequestDone(error); };
}

FeedFetch::~FeedFetch() = default;

void FeedFetch::Start() {
  started_ = lastByte_ = Clock::now();
  try {
    client_->GetASync();
  } catch (const net::EHttpException& error) {
    outcome_.error = error.ErrorCode;
    Finish(FeedStatus::NetworkError, error.what());
  }
}

bool FeedFetch::CheckTime(Clock::time_point now, std::chrono::milliseconds responseTime) {
  if (finished_ || abortedFor_) return false;
  if (now - lastByte_ < responseTime && now - started_ < kWholeAnswerResponseTimes * responseTime) return false;
  Abort(FeedStatus::TimedOut);
  return true;
}

void FeedFetch::Abort(FeedStatus why) {
  if (finished_ || abortedFor_) return;
  abortedFor_ = why;
  body_.clear();
  body_.shrink_to_fit();
  client_->Abort();
}

std::string FeedFetch::finalUrl() const { return client_->Location().empty() ? client_->URL : client_->Location(); }

bool FeedFetch::AnswerIsFinal2xx() const { return client_->StatusCode() >= 200 && client_->StatusCode() < 300; }

void FeedFetch::HttpCrawlDocData(const char* buffer, int len) {
  lastByte_ = Clock::now();
  if (abortedFor_ || !AnswerIsFinal2xx()) return;
  // Every byte counts: a NUL inside a block does not end it.
  body_.append(buffer, static_cast<std::size_t>(len));
  if (static_cast<long long>(body_.size()) > kMaxFeedBytes) Abort(FeedStatus::TooLarge);
}

void FeedFetch::HttpCrawlRequestDone(int error) {
  if (finished_) return;
  if (abortedFor_) {
    Finish(*abortedFor_, AbortReason(*abortedFor_));
    return;
  }
  const AnswerVerdict verdict = JudgeAnswer({error, client_->StatusCode(), client_->ReasonPhrase(),
                                             client_->ContentLength(), body_.size(), client_->RcvdHeader()});
  switch (verdict.fault) {
    case AnswerFault::None: break;
    case AnswerFault::RequestFailed:
      outcome_.error = error;
      Finish(FeedStatus::NetworkError, net::RequestErrorText(*client_, error));
      return;
    case AnswerFault::HttpStatus: Finish(FeedStatus::HttpError, verdict.message); return;
    case AnswerFault::Truncated: Finish(FeedStatus::Truncated, verdict.message); return;
    case AnswerFault::Encoded: Finish(FeedStatus::Encoded, verdict.message); return;
  }
  Finish(FeedStatus::Stored);
}

void FeedFetch::Finish(FeedStatus status, std::string message) {
  finished_ = true;
  outcome_.status = status;
  outcome_.message = std::move(message);
  if (status != FeedStatus::Stored) {
    body_.clear();
    body_.shrink_to_fit();
  }
  if (done_) done_(*this);
}

}  // namespace wendrel::app
