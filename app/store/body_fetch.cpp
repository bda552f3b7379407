/*
 * Drives one HTTP body fetch over a THttpCli. Begin wires the client's events to this object and
 * may arm a check timer, then Start or Run sends the request. The events flow HeaderEnd, then
 * DocData for each block (through the decoder when codings are undone, into Keep), then
 * RequestDone. Stop records the first reason to give up and aborts the client, so the outcome is
 * settled only when RequestDone arrives. Finish writes the outcome, kills the timer and calls
 * done; the byte limit is checked on the declared length, the raw bytes and the decoded bytes.
 */
#include "app/store/body_fetch.h"

#include <utility>

#include "app/feed/feed_encoding.h"
#include "app/store/feed_answer.h"
#include "net/http_request_error.h"
#include "net/wsocket.h"

namespace wendrel::app {

namespace {

// The id of the timer armed on this fetch's window; the window's handler ignores messages for any
// other id.
constexpr std::uintptr_t kCheckTimer = 1;

}  // namespace

// client_ binds to the owned client, which works because ownClient_ is declared before client_ and
// so is built first.
BodyFetch::BodyFetch(platform::MessageLoop& loop, Setup setup, Done done)
    : ownClient_(std::make_unique<net::THttpCli>(loop)),
      client_(*ownClient_),
      loop_(loop),
      setup_(std::move(setup)),
      done_(std::move(done)) {}

BodyFetch::BodyFetch(net::THttpCli& client, platform::MessageLoop& loop, Setup setup, Done done)
    : client_(client), loop_(loop), setup_(std::move(setup)), done_(std::move(done)) {}

// Every handler Begin installed captures this, so each is cleared; a caller's client that outlives
// the fetch would otherwise call into a destroyed object.
BodyFetch::~BodyFetch() {
  if (window_ != platform::kNoWindow) loop_.destroyWindow(window_);
  client_.OnHeaderData = nullptr;
  client_.OnHeaderEnd = nullptr;
  client_.OnDocData = nullptr;
  client_.OnRequestDone = nullptr;
}

void BodyFetch::Begin() {
  client_.URL = setup_.url;
  client_.Agent = setup_.request.agent;
  client_.NoCache = setup_.request.noCache;
  client_.SetSocksLevel(std::string(setup_.request.socksLevel));
  client_.RcvdStream = nullptr;
  client_.OnHeaderData = [this](net::THttpCli&) { lastByte_ = Clock::now(); };
  client_.OnHeaderEnd = [this](net::THttpCli&) { HeaderEnd(); };
  client_.OnDocData = [this](net::THttpCli&, const char* buffer, int len) { DocData(buffer, len); };
  client_.OnRequestDone = [this](net::THttpCli&, net::THttpRequest, int error) { RequestDone(error); };
  // Both clocks start before the request goes out, so connecting counts towards the idle time and
  // the whole time.
  started_ = lastByte_ = Clock::now();
  // Without checkEvery, window_ stays kNoWindow, which the destructor and Finish test before
  // touching the loop.
  if (setup_.checkEvery) {
    window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t wparam, std::intptr_t) {
      if (msg == platform::WM_TIMER && wparam == kCheckTimer) CheckTime(Clock::now(), setup_.times);
    });
    loop_.setTimer(window_, kCheckTimer, *setup_.checkEvery);
  }
}

// An exception from GetASync means the request never started, so Finish runs at once.
void BodyFetch::Start() {
  Begin();
  try {
    client_.GetASync();
  } catch (const net::EHttpException& error) {
    outcome_.error = error.ErrorCode;
    Finish(FetchStatus::Failed, error.what());
  }
}

// Get pumps the loop itself, so Run returns only after RequestDone, an exception, or the pump
// giving up.
void BodyFetch::Run() {
  Begin();
  try {
    client_.Get();
  } catch (const net::EHttpException& error) {
    outcome_.error = error.ErrorCode;
    Finish(FetchStatus::Failed, error.what());
  }
  // The pump gave up before the request's end: quit was requested.
  if (!finished_) Finish(FetchStatus::Failed);
}

// A fetch that has ended, is stopping or is paused is never timed out. Example: idle is 30 s and
// the last byte came 31 s ago, so silent is true and the request stops with TimedOut even when
// whole is unset.
bool BodyFetch::CheckTime(Clock::time_point now, const FetchTimes& times) {
  if (finished_ || abortedFor_ || paused_) return false;
  const bool silent = times.idle && now - lastByte_ >= *times.idle;
  const bool late = times.whole && now - started_ >= *times.whole;
  if (!silent && !late) return false;
  Stop(FetchStatus::TimedOut, setup_.timedOutText);
  return true;
}

void BodyFetch::Abort(std::string message) { Stop(FetchStatus::Aborted, std::move(message)); }

void BodyFetch::Pause() {
  paused_ = true;
  pausedAt_ = Clock::now();
  client_.CtrlSocket().Pause();
}

void BodyFetch::Resume() {
  if (!paused_) return;
  paused_ = false;
  lastByte_ = Clock::now();
  // Moving started_ on by the paused span keeps the whole-time budget: paused after 3 s, the fetch
  // resumes at 3 s elapsed. lastByte_ is reset, so the pause is not taken for silence.
  started_ += lastByte_ - pausedAt_;
  client_.CtrlSocket().Resume();
}

bool BodyFetch::AnswerIsFinal2xx() const { return client_.StatusCode() >= 200 && client_.StatusCode() < 300; }

void BodyFetch::HeaderEnd() {
  // An abort ends a header still coming with the client's own 404: only a status the server sent counts.
  if (client_.State() == net::httpAborting) return;
  // The status is recorded before the 2xx test, so HttpError outcomes carry it too.
  outcome_.statusCode = client_.StatusCode();
  // The body of a non-2xx answer is neither counted nor kept; RequestDone judges its status later.
  if (!AnswerIsFinal2xx() || abortedFor_) return;
  // A body declared larger than the limit is not waited for. One within it grows as its blocks arrive rather
  // than taking its declared room at once: a poll holds the bodies of many requests at a time, and room that
  // waits for bytes still coming scatters through the heap for the whole poll.
  if (client_.ContentLength() > static_cast<long long>(setup_.maxBytes)) {
    // A missing length reads as negative and never passes here; DocData then counts the bytes as
    // they come.
    Stop(FetchStatus::TooLarge, setup_.tooLargeText);
    return;
  }
  // With undoCodings off, no decoder is made, so JudgeAnswer reports any coding the header names
  // as Encoded.
  if (setup_.undoCodings) {
    if (const std::vector<std::string> codings = AnswerCodings(client_.RcvdHeader()); !codings.empty()) {
      std::string why;
      decoder_ = BodyDecoder::For(codings, why);
      // A coding For cannot undo stops the request before any body byte is taken, with For's
      // reason.
      if (!decoder_) {
        Stop(FetchStatus::Encoded, std::move(why));
        return;
      }
    }
  }
  if (setup_.bodyBegins) setup_.bodyBegins();
}

void BodyFetch::DocData(const char* buffer, int len) {
  // lastByte_ moves on every block, even of a non-2xx answer or after a stop, so the idle check
  // sees that the server still sends.
  lastByte_ = Clock::now();
  if (abortedFor_ || !AnswerIsFinal2xx()) return;
  // received_ counts raw bytes. Example: maxBytes 1000 and blocks of 600 and 500 make 1100, so the
  // second block stops the fetch and nothing of it is kept.
  received_ += len;
  if (received_ > static_cast<long long>(setup_.maxBytes)) {
    Stop(FetchStatus::TooLarge, setup_.tooLargeText);
    return;
  }
  // Every byte counts: a NUL inside a block does not end it.
  const std::string_view block(buffer, static_cast<std::size_t>(len));
  if (!decoder_) {
    Keep(block);
  } else if (!decoder_->Decode(block, [this](std::string_view piece) { return Keep(piece); })) {
    // Decode fails either because the body broke its coding (failure set) or because Keep refused
    // a piece, and Keep has then stopped with TooLarge already. So only a set failure stops here,
    // and bodyGrew is skipped either way.
    if (!decoder_->failure().empty()) Stop(FetchStatus::Encoded, decoder_->failure());
    return;
  }
  if (setup_.bodyGrew) setup_.bodyGrew();
}

bool BodyFetch::Keep(std::string_view piece) {
  // Decoded bytes are limited on their own because a small compressed body can grow past maxBytes;
  // without a decoder, received_ already bounds what is kept.
  if (decoder_) {
    decoded_ += static_cast<long long>(piece.size());
    if (decoded_ > static_cast<long long>(setup_.maxBytes)) {
      Stop(FetchStatus::TooLarge, setup_.tooLargeText);
      return false;
    }
  }
  // With a sink, body_ stays empty, so a Received outcome carries no body.
  if (setup_.sink)
    setup_.sink(piece.data(), piece.size());
  else
    body_.append(piece);
  return true;
}

void BodyFetch::RequestDone(int error) {
  if (finished_) return;
  // The end of a stop arrives here once the client reports its abort done, with the first reason
  // and text that Stop kept.
  if (abortedFor_) {
    Finish(*abortedFor_, std::move(abortText_));
    return;
  }
  // received_ is compared with Content-Length as sent. codingsUndone keeps the codings the decoder
  // handled from being faulted.
  const AnswerVerdict verdict =
      JudgeAnswer({error, client_.StatusCode(), client_.ReasonPhrase(), client_.ContentLength(),
                   static_cast<std::size_t>(received_), client_.RcvdHeader(), decoder_ != nullptr});
  switch (verdict.fault) {
    case AnswerFault::None: break;
    case AnswerFault::RequestFailed:
      outcome_.error = error;
      // The verdict carries no text for a failed request, so the client's error is worded here.
      Finish(FetchStatus::Failed, net::RequestErrorText(client_, error));
      return;
    case AnswerFault::HttpStatus: Finish(FetchStatus::HttpError, verdict.message); return;
    case AnswerFault::Truncated: Finish(FetchStatus::Truncated, verdict.message); return;
    case AnswerFault::Encoded: Finish(FetchStatus::Encoded, verdict.message); return;
  }
  // A body can be whole by its Content-Length while the decoder has not reached the end its coding
  // declares.
  if (decoder_ && !decoder_->Ended()) {
    Finish(FetchStatus::Truncated, "its coded body arrived cut short");
    return;
  }
  // A Location set by the client is taken as the body's address; otherwise the requested URL is
  // used.
  outcome_.finalUrl = client_.Location().empty() ? client_.URL : client_.Location();
  outcome_.charset = ContentTypeCharset(client_.ContentType());
  outcome_.lengthDeclared = client_.ContentLength() >= 0;
  outcome_.body = std::move(body_);
  Finish(FetchStatus::Received);
}

void BodyFetch::Stop(FetchStatus why, std::string message) {
  // Only the first reason counts: a later Stop or Abort, or one after Finish, does nothing.
  // Swapping with an empty string frees the body's capacity, which clear would keep.
  if (finished_ || abortedFor_) return;
  abortedFor_ = why;
  abortText_ = std::move(message);
  std::string().swap(body_);
  client_.Abort();
}

void BodyFetch::Finish(FetchStatus status, std::string message) {
  finished_ = true;
  // The timer is killed so that it cannot fire a check after the end.
  if (window_ != platform::kNoWindow) loop_.killTimer(window_, kCheckTimer);
  outcome_.status = status;
  outcome_.message = std::move(message);
  if (status != FetchStatus::Received) std::string().swap(body_);
  if (done_) done_(*this);
}

FetchedBody FetchDocument(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                          const FetchLimits& limits, const RequestSetup& request) {
  if (client.State() != net::httpReady) {
    // A request still running (a second fetch started from inside the first one's pump) ends first,
    // so that its end cannot be taken for the end of this one.
    client.Abort();
    loop.pumpUntil([&client] { return client.State() == net::httpReady; });
  }
  // The timeout serves as the whole time and as the check period, and no idle limit is set.
  BodyFetch::Setup setup;
  setup.url = url;
  setup.request = request;
  setup.maxBytes = limits.maxBytes;
  setup.times.whole = limits.timeout;
  setup.checkEvery = limits.timeout;
  // With done null, Finish calls nothing; the outcome is read after Run returns.
  BodyFetch fetch(client, loop, std::move(setup), nullptr);
  fetch.Run();
  // The outcome is moved out before the fetch is destroyed; its destructor then clears the
  // caller's client's handlers.
  return std::move(fetch.outcome());
}

}  // namespace wendrel::app
