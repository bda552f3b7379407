// Fetching from a local server: 200 concurrent GETs and 1,000 sequential GETs of a 50 KB body,
// by THttpCli and by curl on the same URLs in the same run, reported as ratios (ours / curl).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/net/fetch_comparison.h"

namespace {

using namespace wendrel::bench;

// A forked HTTP/1.0 server answering every request with the same 50 KB document and a close.
class LocalServer {
 public:
  LocalServer() {
    listener_ = listenOnLoopback(port_);
    pid_ = fork();
    if (pid_ == 0) serve();
    close(listener_);
  }
  ~LocalServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed" + std::to_string(i) + ".xml"; }
  UrlOf Urls() const {
    return [this](int i) { return Url(i); };
  }

 private:
  [[noreturn]] void serve() {
    const std::string answer = documentAnswer();
    for (;;) {
      const int conn = accept(listener_, nullptr, nullptr);
      if (conn < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(conn, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      std::size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t n = write(conn, answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      shutdown(conn, SHUT_WR);
      while (read(conn, buffer, sizeof buffer) > 0) {
      }
      close(conn);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
};

std::string curlOptions(bool parallel) {
  return std::string("-s --http1.0") + (parallel ? " --parallel --parallel-max 200" : "");
}

void BM_ConcurrentGets200(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), 200, 200), fetchWithCurl(server.Urls(), 200, curlOptions(true)));
}
BENCHMARK(BM_ConcurrentGets200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SequentialGets1000(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), 1000, 1), fetchWithCurl(server.Urls(), 1000, curlOptions(false)));
}
BENCHMARK(BM_SequentialGets1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
