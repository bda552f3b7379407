#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "app/poll/poll_events.h"
#include "app/store/body_fetch.h"
#include "platform/message_loop.h"

namespace wendrel::app {

// One feed's request of the poll: fetches the URL with a body fetch of its own, keeps the body, and
// words the outcome as the poll reports it. Only a request that ended without error, with a final 2xx
// status, all declared bytes and no encoding that was not asked for hands its body on; any other ends
// with the reason in its outcome.
class FeedFetch {
 public:
  using Clock = BodyFetch::Clock;
  using Done = std::function<void(FeedFetch& fetch)>;

  // url as the feed list holds it; the request carries its blanks as "%20". bodyGrew hears of every block
  // of the body that arrives.
  FeedFetch(platform::MessageLoop& loop, int index, std::string url, Done done, Done bodyGrew = {});
  FeedFetch(const FeedFetch&) = delete;
  FeedFetch& operator=(const FeedFetch&) = delete;

  // Starts the request; done follows from the loop. A request that cannot start ends at once
  // (done is called before Start returns).
  void Start();
  // Gives up a request that went responseTime without a byte, or four times that in all; true when
  // it did.
  bool CheckTime(Clock::time_point now, std::chrono::milliseconds responseTime);
  // Stops and resumes reading the answer; a paused request never times out.
  void Pause() { fetch_.Pause(); }
  void Resume() { fetch_.Resume(); }
  bool paused() const { return fetch_.paused(); }
  // The body bytes that arrived so far.
  std::size_t received() const { return static_cast<std::size_t>(fetch_.received()); }

  int index() const { return outcome_.index; }
  const std::string& url() const { return outcome_.url; }
  bool finished() const { return fetch_.finished(); }
  // Once finished: Stored here means the body is ready to be stored, anything else why not.
  const FeedOutcome& outcome() const { return outcome_; }
  std::string takeBody() { return std::move(fetch_.outcome().body); }
  // The address the body came from after redirects.
  const std::string& finalUrl() const { return fetch_.outcome().finalUrl; }
  // The charset the answer's Content-Type names; empty when none.
  const std::string& charset() const { return fetch_.outcome().charset; }
  // The answer declared the body's length, which arrived whole.
  bool lengthDeclared() const { return fetch_.outcome().lengthDeclared; }

 private:
  void Grew();
  void Fetched();

  FeedOutcome outcome_;
  Done done_;
  Done bodyGrew_;
  BodyFetch fetch_;
};

}  // namespace wendrel::app
