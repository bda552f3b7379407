// Feeds arbitrary server bytes to the HTTP client: the answer reader, the header fields, redirects
// and the body events, through a transport that reads from memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/http_cli.h"
#include "net/wsocket.h"
#include "platform/winsock.h"

namespace {

using wendrel::net::HttpTransport;

// The transport of the connection being fed; cleared when that transport dies.
HttpTransport::Events* currentEvents = nullptr;
std::string pending;

class MemoryTransport final : public HttpTransport {
 public:
  explicit MemoryTransport(Events events) : events_(std::move(events)) { currentEvents = &events_; }
  ~MemoryTransport() override {
    if (currentEvents == &events_) currentEvents = nullptr;
  }
  void Connect(const std::string&, const std::string&, const std::string&) override {}
  int Send(const void*, int len) override { return len; }
  int Receive(void* buffer, int len) override {
    const std::size_t count = std::min(pending.size(), static_cast<std::size_t>(len));
    pending.copy(static_cast<char*>(buffer), count);
    pending.erase(0, count);
    return static_cast<int>(count);
  }
  void Close() override {
    if (currentEvents == &events_) currentEvents = nullptr;
    events_.SessionClosed(0);
  }
  void Drop() override {
    if (currentEvents == &events_) currentEvents = nullptr;
  }

 private:
  Events events_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto& loop = wendrel::platform::MessageLoop::current();
  // Redirections may name any host: answer every look-up at once, without asking the system.
  static const bool resolverSet =
      (wendrel::platform::WSASetHostResolver(
           [](const std::string&, wendrel::platform::HostEnt&) { return wendrel::platform::WSAHOST_NOT_FOUND; }),
       true);
  (void)resolverSet;
  const std::size_t chunk = 1 + data[0] % 64;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    wendrel::net::THttpCli cli;
    bool done = false;
    cli.OnRequestDone = [&](wendrel::net::THttpCli&, wendrel::net::THttpRequest, int) { done = true; };
    cli.OnDocData = [](wendrel::net::THttpCli&, const char* buffer, int len) {
      if (buffer[len] != '\0') __builtin_trap();
    };
    cli.CreateTransport = [](std::string_view, wendrel::net::TWSocket&, HttpTransport::Events events) {
      return std::make_unique<MemoryTransport>(std::move(events));
    };
    cli.URL = "http://127.0.0.1/dir/feed.xml";
    cli.GetASync();
    std::size_t pos = 0;
    HttpTransport::Events* connectedEvents = nullptr;
    while (pos < input.size() && !done) {
      if (currentEvents == nullptr) {
        loop.processMessages();  // a redirection logs in again from a posted message
        if (currentEvents == nullptr) break;
      }
      if (currentEvents != connectedEvents) {
        connectedEvents = currentEvents;
        connectedEvents->SessionConnected(0);
        continue;
      }
      pending = input.substr(pos, chunk);
      pos += chunk;
      currentEvents->DataAvailable();
      loop.processMessages();
    }
    if (currentEvents != nullptr) currentEvents->SessionClosed(0);
    for (int i = 0; i < 4 && !done; ++i) loop.processMessages();
    pending.clear();
  }
  loop.processMessages();
  return 0;
}
