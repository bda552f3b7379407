#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "net/http_cli.h"
#include "platform/message_loop.h"

namespace wendrel::net::testpeers {

// Pumps the calling thread's loop until done() holds or the time is up; false on time-out. The default bound only
// ends a test that fails, so it leaves a loaded machine room.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto& loop = platform::MessageLoop::current();
  bool timedOut = false;
  const platform::WindowId guard = loop.createWindow([&](unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == platform::WM_TIMER) timedOut = true;
  });
  loop.setTimer(guard, 1, limit);
  loop.pumpUntil([&] { return timedOut || done(); });
  loop.destroyWindow(guard);
  return done();
}

// Watches one client: its events as a line of text, its body, and how its requests ended.
struct ClientRecorder {
  THttpCli& cli;
  std::string events;
  std::string body;
  int doneCount = 0;
  int lastError = -1;
  bool blocksNulTerminated = true;

  explicit ClientRecorder(THttpCli& client) : cli(client) {
    cli.OnStateChange = [this](THttpCli& c) { events += "state" + std::to_string(c.State()) + " "; };
    cli.OnHeaderEnd = [this](THttpCli&) { events += "headerend "; };
    cli.OnDocBegin = [this](THttpCli&) { events += "docbegin "; };
    cli.OnDocData = [this](THttpCli&, const char* data, int len) {
      events += "data ";
      if (data[len] != '\0') blocksNulTerminated = false;
      body.append(data, static_cast<std::size_t>(len));
    };
    cli.OnDocEnd = [this](THttpCli&) { events += "docend "; };
    cli.OnLocationChange = [this](THttpCli& c) { events += "location(" + c.Location() + ") "; };
    cli.OnRequestDone = [this](THttpCli&, THttpRequest rq, int error) {
      events += "done(" + std::to_string(rq) + "," + std::to_string(error) + ") ";
      ++doneCount;
      lastError = error;
    };
  }

  // Starts nothing; waits for the next OnRequestDone.
  bool WaitDone() {
    const int target = doneCount + 1;
    return PumpUntil([&] { return doneCount >= target; });
  }

  // What a finished request left: status, type, body length and error.
  std::string Outcome() const {
    return std::to_string(cli.StatusCode()) + " [" + cli.ContentType() + "] " + std::to_string(body.size()) +
           " bytes, error " + std::to_string(lastError);
  }
};

}  // namespace wendrel::net::testpeers
