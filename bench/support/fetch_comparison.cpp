/*
 * Compares fetching by THttpCli with fetching by curl, both against a local server. LocalServer
 * forks a process that accepts on a loopback socket and answers each request with one of its
 * prepared answers. That process lasts until the destructor kills and reaps it. fetchWithClient
 * and fetchWithCurl time the same URLs, and report writes the two costs and their ratios into the
 * benchmark's counters.
 */
#include "bench/support/fetch_comparison.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "net/http_cli.h"

namespace wendrel::bench {

namespace {

// Every URL's path starts so, the feed's number following.
constexpr std::string_view kFeedPath = "/feed";

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  // Adds user and system time, either for this process or for its waited-for children.
  // Microseconds are summed before dividing.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int listenOnLoopback(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address has port 0, so bind picks a free port, and getsockname reads that port
  // back.
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener, 512);
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return listener;
}

std::string documentAnswer() {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(kBodyBytes) +
         "\r\nConnection: close\r\n\r\n" + std::string(kBodyBytes, 'x');
}

LocalServer::LocalServer(std::string answer, Serving serving)
    : LocalServer(std::vector<std::string>{std::move(answer)}, serving) {}

LocalServer::LocalServer(std::vector<std::string> answers, Serving serving)
    : answers_(std::move(answers)), serving_(serving) {
  listener_ = listenOnLoopback(port_);
  pid_ = fork();
  // Serve never returns, so only the parent reaches close; the child keeps the listener to accept
  // on.
  if (pid_ == 0) Serve();
  close(listener_);
}

LocalServer::~LocalServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string LocalServer::Url(int i) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(kFeedPath) + std::to_string(i) + ".xml";
}

UrlOf LocalServer::Urls() const {
  return [this](int i) { return Url(i); };
}

void LocalServer::Serve() {
  // Children that answered are reaped by the system.
  if (serving_ == Serving::AllAtOnce) signal(SIGCHLD, SIG_IGN);
  for (;;) {
    const int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) continue;
    if (serving_ == Serving::OneAtATime) {
      Answer(conn);
    } else if (fork() == 0) {
      Answer(conn);
      _exit(0);
    }
    // In AllAtOnce mode the parent drops its copy of the connection at once, while the forked
    // child answers on its own copy.
    close(conn);
  }
}

void LocalServer::Answer(int conn) const {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = read(conn, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // The number in the path of "GET /feed<i>.xml"; 0 for any other request.
  std::size_t index = 0;
  if (const std::size_t path = request.find(kFeedPath); path != std::string::npos)
    index = std::strtoul(request.c_str() + path + kFeedPath.size(), nullptr, 10);
  // With three answers, a request for /feed7.xml gets answers_[1].
  const std::string& answer = answers_[index % answers_.size()];
  std::size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t n = write(conn, answer.data() + sent, answer.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Shutting down the write side ends the answer for the reader. The reads that follow take
  // whatever the client still sends, until it closes.
  shutdown(conn, SHUT_WR);
  while (read(conn, buffer, sizeof buffer) > 0) {}
}

Cost fetchWithClient(const UrlOf& url, int count, int parallel) {
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  auto& loop = platform::MessageLoop::current();
  int started = 0, finished = 0, failed = 0;
  std::vector<std::unique_ptr<net::THttpCli>> clients;
  const std::function<void(net::THttpCli&)> next = [&](net::THttpCli& cli) {
    cli.URL = url(started++);
    cli.GetASync();
  };
  // Starts up to parallel clients. Each one's OnRequestDone starts the next URL on the same
  // client, so no more than parallel fetches run at once.
  for (int i = 0; i < parallel && started < count; ++i) {
    clients.push_back(std::make_unique<net::THttpCli>());
    clients.back()->OnDocData = [](net::THttpCli&, const char* data, int len) {
      benchmark::DoNotOptimize(data[len - 1]);
    };
    clients.back()->OnRequestDone = [&](net::THttpCli& cli, net::THttpRequest, int error) {
      ++finished;
      // A fetch fails on an error, or when the received bytes are not kBodyBytes.
      if (error != 0 || cli.RcvdCount() != static_cast<long long>(kBodyBytes)) ++failed;
      if (started < count) next(cli);
    };
    next(*clients.back());
  }
  // The callbacks capture locals by reference, so the loop is pumped until every request has
  // finished.
  loop.pumpUntil([&] { return finished >= count; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, CpuSeconds(RUSAGE_SELF) - cpuBefore, failed};
}

Cost fetchWithCurl(const UrlOf& url, int count, const std::string& curlOptions) {
  const std::string config = "/tmp/wendrel-bench-curl-" + std::to_string(getpid()) + ".conf";
  {
    std::ofstream out(config);
    // Writes one url/output pair per fetch, so a single curl process fetches every URL and
    // discards the bodies.
    for (int i = 0; i < count; ++i) out << "url = \"" << url(i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = "curl " + curlOptions + " -K " + config + " >/dev/null 2>&1";
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(config.c_str());
  // A nonzero exit status counts every fetch as failed.
  return {wall, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore, status == 0 ? 0 : count};
}

void report(benchmark::State& state, const Cost& ours, const Cost& curl) {
  if (ours.failed != 0 || curl.failed != 0) state.SkipWithError("a fetch failed");
  // This applies where the benchmark uses manual time.
  state.SetIterationTime(ours.wall);
  state.counters["wendrel_wall_ms"] = ours.wall * 1e3;
  state.counters["curl_wall_ms"] = curl.wall * 1e3;
  state.counters["wall_ratio"] = curl.wall > 0 ? ours.wall / curl.wall : 0;
  state.counters["wendrel_cpu_ms"] = ours.cpu * 1e3;
  state.counters["curl_cpu_ms"] = curl.cpu * 1e3;
  state.counters["cpu_ratio"] = curl.cpu > 0 ? ours.cpu / curl.cpu : 0;
}

}  // namespace wendrel::bench
