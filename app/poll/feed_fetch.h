#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/poll/poll_events.h"
#include "app/store/feed_response.h"
#include "net/http_cli.h"
#include "platform/message_loop.h"

namespace wendrel::app {

// One feed's request: fetches the URL, keeps the body, and judges the answer. Only a request that
// ended without error, with a final 2xx status, all declared bytes and no encoding that was not asked
// for hands its body on; any other ends with the reason in its outcome.
class FeedFetch {
 public:
  using Clock = std::chrono::steady_clock;
  using Done = std::function<void(FeedFetch& fetch)>;

  // url as the feed list holds it; the request carries its blanks as "%20".
  FeedFetch(platform::MessageLoop& loop, int index, std::string url, Done done);
  ~FeedFetch();
  FeedFetch(const FeedFetch&) = delete;
  FeedFetch& operator=(const FeedFetch&) = delete;

  // Starts the request; done follows from the loop. A request that cannot start ends at once
  // (done is called before Start returns).
  void Start();
  // Gives up a request that went responseTime without a byte, or four times that in all; true when
  // it did.
  bool CheckTime(Clock::time_point now, std::chrono::milliseconds responseTime);
  // Ends the request for this reason; done follows from the loop.
  void Abort(FeedStatus why);

  int index() const { return outcome_.index; }
  const std::string& url() const { return outcome_.url; }
  bool finished() const { return finished_; }
  // Once finished: Stored here means the body is ready to be stored, anything else why not.
  const FeedOutcome& outcome() const { return outcome_; }
  std::string takeBody() { return std::move(body_); }
  // The address the body came from after redirects.
  std::string finalUrl() const;

 private:
  void HttpCrawlDocData(const char* buffer, int len);
  void HttpCrawlRequestDone(int error);
  void Finish(FeedStatus status, std::string message = {});
  bool AnswerIsFinal2xx() const;

  std::unique_ptr<net::THttpCli> client_;
  Done done_;
  FeedOutcome outcome_;
  std::string body_;
  Clock::time_point started_;
  Clock::time_point lastByte_;
  std::optional<FeedStatus> abortedFor_;
  bool finished_ = false;
};

}  // namespace wendrel::app
