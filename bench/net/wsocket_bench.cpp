// Connections over loopback: TWSocket against plain blocking POSIX sockets doing the same work,
// both served by one echo server thread. Reported: connections per second (wall clock) and the
// client thread's CPU time per connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/wsocket.h"

namespace {

using wendrel::net::TCustomWSocket;
using wendrel::net::TWSocket;
using wendrel::net::Word;
using wendrel::net::wsClosed;

// Each iteration of the sequential benchmarks makes this many connections one after another, and
// ReportPerConnection multiplies it by the iteration count.
constexpr int kSequentialCycles = 1000;
constexpr int kConcurrentConnections = 200;
// Five bytes with the newline; the server answers only once a received line ends in '\n', and the
// POSIX benchmark sends a literal 5 that must match this length.
constexpr const char* kRequest = "ping\n";

// Answers every line with itself and closes; runs until destroyed.
class EchoServer {
 public:
  EchoServer() {
    // The listener is non-blocking so the accept4 loop in Serve takes every pending connection and
    // stops when none is left instead of blocking.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 so the kernel picks a free one, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 1024);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, once listenFd_ and port_ are set, because Serve reads them.
    thread_ = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    // Serve checks stop_ between polls, and the 10 ms poll timeout bounds how long join waits.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
  }
  std::string port() const { return std::to_string(port_); }
  unsigned short portNumber() const { return port_; }

 private:
  void Serve() {
    // Bytes received so far from each open client, keyed by its descriptor.
    std::map<int, std::string> clients;
    while (!stop_) {
      // Rebuilt on every pass: slot 0 is the listener, the rest are the clients in map order.
      std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
      for (const auto& [fd, line] : clients) fds.push_back({fd, POLLIN, 0});
      // On timeout or error it loops back, so stop_ is rechecked at least every 10 ms.
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        for (int fd; (fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
          clients.emplace(fd, std::string());
      }
      // Clients accepted in this pass are not in fds yet, so they are read on the next pass.
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const int fd = fds[i].fd;
        char buffer[256];
        // One recv per readiness; a line split over several reads accumulates in the map, e.g.
        // "pi" then "ng\n" echoes "ping\n" whole on the second read.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) clients[fd].append(buffer, static_cast<std::size_t>(got));
        const std::string& line = clients[fd];
        // A closed peer (0) or a failed read closes the client without sending anything.
        if (got <= 0 || (!line.empty() && line.back() == '\n')) {
          if (got > 0) ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
          ::close(fd);
          clients.erase(fd);
        }
      }
    }
    // Connections still open at shutdown are closed here.
    for (const auto& [fd, line] : clients) ::close(fd);
  }

  int listenFd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One client connection: connect, send a line, read the echo, close.
struct EchoClient {
  TWSocket socket;
  std::string reply;
  bool done = false;

  explicit EchoClient() {
    socket.OnSessionConnected = [](TCustomWSocket& s, Word error) {
      if (error == 0) s.SendStr(kRequest);
    };
    socket.OnDataAvailable = [this](TCustomWSocket& s, Word) {
      reply += s.ReceiveStr();
      // Partial replies keep accumulating over several OnDataAvailable calls; the client closes
      // only once the whole echo has arrived.
      if (reply == kRequest) s.Close();
    };
    socket.OnSessionClosed = [this](TCustomWSocket&, Word) { done = true; };
  }
  // The same TWSocket is reused for each cycle, so reply and done are reset first, or the wait in
  // the loop would see the previous cycle's result.
  void start(const std::string& port) {
    reply.clear();
    done = false;
    socket.SetAddr("127.0.0.1");
    socket.SetPort(port);
    socket.Connect();
  }
};

void pumpUntil(const std::function<bool()>& done) { wendrel::platform::MessageLoop::current().pumpUntil(done); }

// CPU time of the calling thread only, so the echo server thread's work is not counted.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Call with the client thread's CPU time at the start of the measured loop.
void ReportPerConnection(benchmark::State& state, int connectionsPerIteration, double cpuAtStart) {
  // For example 3 iterations of 1,000 cycles give 3,000 connections to divide the CPU time by.
  const double connections = static_cast<double>(connectionsPerIteration) * static_cast<double>(state.iterations());
  // The rate counter multiplies the value by the iterations and divides by the elapsed time,
  // giving connections per second.
  state.counters["connections_per_s"] =
      benchmark::Counter(static_cast<double>(connectionsPerIteration), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cpu_us_per_connection"] = (ThreadCpuSeconds() - cpuAtStart) * 1e6 / connections;
}

void BM_WSocketSequentialCycles(benchmark::State& state) {
  EchoServer server;
  EchoClient client;
  // Taken after the server and client exist, so their setup is not charged to the connections.
  const double cpuAtStart = ThreadCpuSeconds();
  for (auto _ : state) {
    for (int i = 0; i < kSequentialCycles; ++i) {
      client.start(server.port());
      // It also waits for wsClosed so the next start does not connect a socket that is still
      // closing.
      pumpUntil([&] { return client.done && client.socket.State() == wsClosed; });
      if (client.reply != kRequest) state.SkipWithError("echo lost");
    }
  }
  ReportPerConnection(state, kSequentialCycles, cpuAtStart);
}
BENCHMARK(BM_WSocketSequentialCycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WSocketConcurrentConnections(benchmark::State& state) {
  EchoServer server;
  std::vector<std::unique_ptr<EchoClient>> clients;
  // All clients are built before timing, and each one reuses its socket in every iteration.
  for (int i = 0; i < kConcurrentConnections; ++i) clients.push_back(std::make_unique<EchoClient>());
  const double cpuAtStart = ThreadCpuSeconds();
  for (auto _ : state) {
    // Every connect is issued before pumping, so up to 200 connections are in flight against the
    // one server thread.
    for (auto& client : clients) client->start(server.port());
    pumpUntil([&] {
      for (const auto& client : clients)
        if (!client->done) return false;
      return true;
    });
  }
  ReportPerConnection(state, kConcurrentConnections, cpuAtStart);
}
BENCHMARK(BM_WSocketConcurrentConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same cycles with plain blocking sockets, for scale.
void BM_PosixBlockingSequentialCycles(benchmark::State& state) {
  EchoServer server;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(server.portNumber());
  const double cpuAtStart = ThreadCpuSeconds();
  for (auto _ : state) {
    for (int i = 0; i < kSequentialCycles; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      ::send(fd, kRequest, 5, MSG_NOSIGNAL);
      std::string reply;
      char buffer[64];
      // It reads until recv returns 0, which happens when the server closes after echoing.
      for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
      ::close(fd);
      if (reply != kRequest) state.SkipWithError("echo lost");
    }
  }
  ReportPerConnection(state, kSequentialCycles, cpuAtStart);
}
BENCHMARK(BM_PosixBlockingSequentialCycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
