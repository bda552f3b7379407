// Fetching from a local server: 200 concurrent GETs and 1,000 sequential GETs of a 50 KB body,
// by THttpCli and by curl on the same URLs in the same run, reported as ratios (ours / curl).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/http_cli.h"

namespace {

using namespace wendrel;

constexpr std::size_t kBodyBytes = 50 * 1024;

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A forked HTTP/1.0 server answering every request with the same 50 KB document and a close.
class LocalServer {
 public:
  LocalServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 512);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    pid_ = fork();
    if (pid_ == 0) serve();
    close(listener_);
  }
  ~LocalServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed" + std::to_string(i) + ".xml"; }

 private:
  [[noreturn]] void serve() {
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                               std::to_string(kBodyBytes) + "\r\nConnection: close\r\n\r\n" +
                               std::string(kBodyBytes, 'x');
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

struct Cost {
  double wall = 0;
  double cpu = 0;
  bool complete = false;  // every document arrived whole
};

// Runs count fetches, at most parallel at a time, with THttpCli on this thread's loop.
Cost fetchWithClient(const LocalServer& server, int count, int parallel) {
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  auto& loop = platform::MessageLoop::current();
  int started = 0, finished = 0, complete = 0;
  std::vector<std::unique_ptr<net::THttpCli>> clients;
  std::function<void(net::THttpCli&)> next = [&](net::THttpCli& cli) {
    cli.URL = server.Url(started++);
    cli.GetASync();
  };
  for (int i = 0; i < parallel && started < count; ++i) {
    clients.push_back(std::make_unique<net::THttpCli>());
    clients.back()->OnDocData = [](net::THttpCli&, const char* data, int len) { benchmark::DoNotOptimize(data[len - 1]); };
    clients.back()->OnRequestDone = [&](net::THttpCli& cli, net::THttpRequest, int error) {
      ++finished;
      if (error == 0 && cli.RcvdCount() == static_cast<long long>(kBodyBytes)) ++complete;
      if (started < count) next(cli);
    };
    next(*clients.back());
  }
  loop.pumpUntil([&] { return finished >= count; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, cpuSeconds(RUSAGE_SELF) - cpuBefore, complete == count};
}

Cost fetchWithCurl(const LocalServer& server, int count, bool parallel) {
  const std::string config = "/tmp/wendrel-bench-curl-" + std::to_string(getpid()) + ".conf";
  {
    std::ofstream out(config);
    for (int i = 0; i < count; ++i) out << "url = \"" << server.Url(i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = std::string("curl -s --http1.0 ") + (parallel ? "--parallel --parallel-max 200 " : "") +
                              "-K " + config + " >/dev/null 2>&1";
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(config.c_str());
  if (status != 0) return {};
  return {wall, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore, true};
}

void report(benchmark::State& state, const Cost& ours, const Cost& curl) {
  if (!ours.complete || !curl.complete) state.SkipWithError("a fetch failed");
  state.SetIterationTime(ours.wall);
  state.counters["wendrel_wall_ms"] = ours.wall * 1e3;
  state.counters["curl_wall_ms"] = curl.wall * 1e3;
  state.counters["wall_ratio"] = curl.wall > 0 ? ours.wall / curl.wall : 0;
  state.counters["wendrel_cpu_ms"] = ours.cpu * 1e3;
  state.counters["curl_cpu_ms"] = curl.cpu * 1e3;
  state.counters["cpu_ratio"] = curl.cpu > 0 ? ours.cpu / curl.cpu : 0;
}

void BM_ConcurrentGets200(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state) report(state, fetchWithClient(server, 200, 200), fetchWithCurl(server, 200, true));
}
BENCHMARK(BM_ConcurrentGets200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SequentialGets1000(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state) report(state, fetchWithClient(server, 1000, 1), fetchWithCurl(server, 1000, false));
}
BENCHMARK(BM_SequentialGets1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
