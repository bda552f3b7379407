#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/feed/feed_encoding.h"
#include "app/store/body_decoder.h"
#include "net/http_cli.h"
#include "platform/message_loop.h"

namespace wendrel::app {

// How long one fetch of the address bar or of subscribing may take.
inline constexpr std::chrono::milliseconds kFetchTimeout{5000};

// How a request introduces itself and goes out.
struct RequestSetup {
  std::string_view agent = "Mozilla/3.0 (compatible)";
  bool noCache = false;  // true: the server itself answers, never a cache on the way
  std::string_view socksLevel = "5";
};

enum class FetchStatus {
  Received,   // the whole answer of a successful request
  Failed,     // the request failed or could not start (refused connection, bad address, ...)
  HttpError,  // the server answered with a status other than 2xx
  TimedOut,   // the time-out ended the request
  TooLarge,   // the body passed the limit and the request was aborted
  Truncated,  // fewer or more body bytes arrived than the answer declared, or fewer than its coding says
  Encoded,    // the body came in a coding not asked for or not known (compressed, chunked), or broke it
  Aborted,    // the caller ended the request
};

// How a body fetch ended.
struct FetchedBody {
  FetchStatus status = FetchStatus::Failed;
  std::string body;      // only for Received, when the body is collected
  int error = 0;         // the request-done error (or the start's) of a failed request
  int statusCode = 0;    // the server's status, when it answered
  std::string finalUrl;  // only for Received: the address the body came from, after redirects
  std::string charset;   // only for Received: the charset its Content-Type names, empty when none
  std::string message;   // why not, for every status but Received
  // Only for Received: the answer declared its length, which arrived whole.
  bool lengthDeclared = false;
};

struct FetchLimits {
  std::chrono::milliseconds timeout = kFetchTimeout;
  std::size_t maxBytes = static_cast<std::size_t>(kMaxFeedBytes);
};

// When a request is given up: after this long without a byte, or this long in all.
struct FetchTimes {
  std::optional<std::chrono::milliseconds> idle;
  std::optional<std::chrono::milliseconds> whole;
};

// The one body fetch over THttpCli for the poll, the address bar, subscribing, the link probe and the
// enclosure download: sets the request up, keeps to the byte limit (also when the answer only declares
// more) and the times, collects the body of a 2xx answer or streams it to a sink, and ends in one outcome,
// judged as every road that stores a feed judges an answer (JudgeAnswer).
class BodyFetch {
 public:
  using Clock = std::chrono::steady_clock;
  using Done = std::function<void(BodyFetch& fetch)>;

  struct Setup {
    std::string url;  // as the request carries it
    RequestSetup request;
    std::size_t maxBytes = static_cast<std::size_t>(kMaxFeedBytes);
    // The fetch checks these times itself every checkEvery; without it the owner calls CheckTime.
    FetchTimes times;
    std::optional<std::chrono::milliseconds> checkEvery;
    // Streams the body's blocks here instead of collecting them.
    std::function<void(const char* data, std::size_t size)> sink;
    // The chunked, gzip and deflate codings the answer names are undone before the body reaches the sink
    // or the outcome, and the limit holds for the decoded bytes too. An answer in another coding ends with
    // Encoded, one that breaks its coding with Encoded, one that ends before its coding does with Truncated.
    // Off: a coded answer ends with Encoded.
    bool undoCodings = false;
    // The header of a 2xx answer within the limit has ended: the body follows.
    std::function<void()> bodyBegins;
    // A block of the body has arrived and is counted in received().
    std::function<void()> bodyGrew;
    // The outcome's message when the body passed the limit or the time ran out.
    std::string tooLargeText;
    std::string timedOutText;
  };

  // Fetches with a client of its own.
  BodyFetch(platform::MessageLoop& loop, Setup setup, Done done);
  // Fetches with the caller's client, which must outlive the fetch; its events are released at the end.
  BodyFetch(net::THttpCli& client, platform::MessageLoop& loop, Setup setup, Done done);
  ~BodyFetch();
  BodyFetch(const BodyFetch&) = delete;
  BodyFetch& operator=(const BodyFetch&) = delete;

  // Starts the request; done follows from the loop. A request that cannot start ends at once (done is
  // called before Start returns).
  void Start();
  // The same, pumping the loop until the request has ended (or quit is requested, which fails it).
  void Run();
  // Gives up the request when it went times.idle without a byte or times.whole in all (never while
  // paused); true when it did.
  bool CheckTime(Clock::time_point now, const FetchTimes& times);
  // Ends the request with Aborted and this message; done follows from the loop. The first reason stays.
  void Abort(std::string message);
  // Stops and resumes reading from the socket; the time paused counts neither as silence of the server's
  // nor towards the whole time.
  void Pause();
  void Resume();

  bool finished() const { return finished_; }
  bool paused() const { return paused_; }
  bool aborted() const { return abortedFor_.has_value(); }
  // The body bytes of a 2xx answer that arrived so far, as they came (before their codings are undone).
  long long received() const { return received_; }
  long long declaredLength() const { return client_.ContentLength(); }
  const FetchedBody& outcome() const { return outcome_; }
  FetchedBody& outcome() { return outcome_; }

 private:
  void Begin();
  void HeaderEnd();
  void DocData(const char* buffer, int len);
  // Takes a piece of the body as it is kept; false when it passed the limit.
  bool Keep(std::string_view piece);
  void RequestDone(int error);
  void Stop(FetchStatus why, std::string message);
  void Finish(FetchStatus status, std::string message = {});
  bool AnswerIsFinal2xx() const;

  std::unique_ptr<net::THttpCli> ownClient_;
  net::THttpCli& client_;
  platform::MessageLoop& loop_;
  Setup setup_;
  Done done_;
  platform::WindowId window_ = platform::kNoWindow;
  FetchedBody outcome_;
  std::string body_;
  long long received_ = 0;
  std::unique_ptr<BodyDecoder> decoder_;  // while the answer's codings are undone
  long long decoded_ = 0;                 // the bytes the decoder has made
  Clock::time_point started_;
  Clock::time_point lastByte_;
  Clock::time_point pausedAt_;
  std::optional<FetchStatus> abortedFor_;
  std::string abortText_;
  bool paused_ = false;
  bool finished_ = false;
};

// Fetches an address with a synchronous request of the client, which pumps the loop until the request is
// done. A request still running on the client is aborted, and its end awaited, first. The time-out is
// armed for this request only and stopped when it ends, so it can never cut a later request short.
// Only the body of a whole answer of a request that ended well (as the poll judges it) is answered.
FetchedBody FetchDocument(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                          const FetchLimits& limits = {}, const RequestSetup& request = {});

}  // namespace wendrel::app
