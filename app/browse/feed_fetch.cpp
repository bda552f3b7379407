#include "app/browse/feed_fetch.h"

#include "app/store/feed_answer.h"

namespace wendrel::app {

namespace {

constexpr std::uintptr_t kTimeoutTimer = 1;

// The time-out of one request: a hidden window whose timer aborts the client, removed with the object.
class RequestTimeout {
 public:
  RequestTimeout(platform::MessageLoop& loop, net::THttpCli& client, std::chrono::milliseconds timeout) : loop_(loop) {
    window_ = loop_.createWindow([this, &client](unsigned msg, std::uintptr_t, std::intptr_t) {
      if (msg != platform::WM_TIMER || fired_) return;
      fired_ = true;
      loop_.killTimer(window_, kTimeoutTimer);
      client.Abort();
    });
    loop_.setTimer(window_, kTimeoutTimer, timeout);
  }
  ~RequestTimeout() {
    loop_.killTimer(window_, kTimeoutTimer);
    loop_.destroyWindow(window_);
  }
  RequestTimeout(const RequestTimeout&) = delete;
  RequestTimeout& operator=(const RequestTimeout&) = delete;

  bool fired() const { return fired_; }

 private:
  platform::MessageLoop& loop_;
  platform::WindowId window_ = platform::kNoWindow;
  bool fired_ = false;
};

}  // namespace

FetchedBody FetchDocument(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                          const FetchLimits& limits) {
  if (client.State() != net::httpReady) {
    // A request still running (a second fetch started from inside the first one's pump) ends first,
    // so that its end cannot be taken for the end of this one.
    client.Abort();
    loop.pumpUntil([&client] { return client.State() == net::httpReady; });
  }
  FetchedBody result;
  bool tooLarge = false;
  int requestError = -1;
  std::string body;
  client.RcvdStream = nullptr;
  client.OnDocData = [&](net::THttpCli& sender, const char* buffer, int length) {
    if (tooLarge) return;
    if (body.size() + static_cast<std::size_t>(length) > limits.maxBytes) {
      tooLarge = true;
      sender.Abort();
      return;
    }
    body.append(buffer, static_cast<std::size_t>(length));
  };
  client.OnRequestDone = [&](net::THttpCli&, net::THttpRequest, int error) { requestError = error; };
  // An abort ends a header still coming with the client's own 404: only a status the server sent counts.
  client.OnHeaderEnd = [&](net::THttpCli& sender) {
    if (sender.State() != net::httpAborting) result.statusCode = sender.StatusCode();
  };

  {
    RequestTimeout timeout(loop, client, limits.timeout);
    client.URL = url;
    try {
      client.Get();
    } catch (const net::EHttpException& error) {
      result.error = error.ErrorCode;
    }
    if (timeout.fired()) result.status = FetchStatus::TimedOut;
  }
  client.OnDocData = nullptr;
  client.OnRequestDone = nullptr;
  client.OnHeaderEnd = nullptr;

  if (result.status == FetchStatus::TimedOut) return result;
  if (tooLarge) {
    result.status = FetchStatus::TooLarge;
    return result;
  }
  switch (JudgeAnswer({requestError, result.statusCode, client.ReasonPhrase(), client.ContentLength(), body.size(),
                       client.RcvdHeader()})
              .fault) {
    case AnswerFault::None:
      result.status = FetchStatus::Received;
      result.body = std::move(body);
      result.finalUrl = client.Location().empty() ? url : client.Location();
      break;
    case AnswerFault::RequestFailed:
      result.status = FetchStatus::Failed;
      if (requestError > 0) result.error = requestError;
      break;
    case AnswerFault::HttpStatus: result.status = FetchStatus::HttpError; break;
    case AnswerFault::Truncated: result.status = FetchStatus::Truncated; break;
    case AnswerFault::Encoded: result.status = FetchStatus::Encoded; break;
  }
  return result;
}

}  // namespace wendrel::app
