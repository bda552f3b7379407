// HTTPS from a local server: 100 sequential and 100 concurrent GETs of a 50 KB body, each on a new
// connection with a full handshake and both certificate checks, by THttpCli and by curl on the same
// URLs in the same run, reported as ratios (ours / curl).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/http_cli.h"

namespace {

using namespace wendrel;

constexpr std::size_t kBodyBytes = 50 * 1024;
constexpr int kServerProcesses = 8;
constexpr int kRequests = 100;

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Test certificates from the tests' script, and an HTTPS/1.0 server of forked OpenSSL processes
// that answer every request with the same 50 KB document and a close.
class LocalTlsServer {
 public:
  LocalTlsServer() : folder_(std::filesystem::temp_directory_path() / ("wendrel-https-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    const std::string makePki = "bash '" WENDREL_TLS_PKI_SCRIPT "' '" + folder_.string() + "'";
    if (std::system(makePki.c_str()) != 0) std::abort();
    setenv("SSL_CERT_FILE", AuthorityFile().c_str(), 1);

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
    for (int i = 0; i < kServerProcesses; ++i) {
      const pid_t pid = fork();
      if (pid == 0) serve();
      workers_.push_back(pid);
    }
    close(listener_);
  }
  ~LocalTlsServer() {
    for (const pid_t pid : workers_) kill(pid, SIGTERM);
    for (const pid_t pid : workers_) waitpid(pid, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Url(int i) const { return "https://localhost:" + std::to_string(port_) + "/feed" + std::to_string(i) + ".xml"; }
  std::string AuthorityFile() const { return (folder_ / "ca.pem").string(); }

 private:
  [[noreturn]] void serve() {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(context, (folder_ / "good.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, (folder_ / "good.key").c_str(), SSL_FILETYPE_PEM) != 1)
      _exit(1);
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                               std::to_string(kBodyBytes) + "\r\nConnection: close\r\n\r\n" +
                               std::string(kBodyBytes, 'x');
    for (;;) {
      const int conn = accept(listener_, nullptr, nullptr);
      if (conn < 0) continue;
      SSL* ssl = SSL_new(context);
      SSL_set_fd(ssl, conn);
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(conn);
    }
  }

  std::filesystem::path folder_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<pid_t> workers_;
};

struct Cost {
  double wall = 0;
  double cpu = 0;
  int failed = 0;
};

// Runs count fetches, at most parallel at a time, with THttpCli on this thread's loop.
Cost fetchWithClient(const LocalTlsServer& server, int count, int parallel) {
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  auto& loop = platform::MessageLoop::current();
  int started = 0, finished = 0, failed = 0;
  std::vector<std::unique_ptr<net::THttpCli>> clients;
  const std::function<void(net::THttpCli&)> next = [&](net::THttpCli& cli) {
    cli.URL = server.Url(started++);
    cli.GetASync();
  };
  for (int i = 0; i < parallel && started < count; ++i) {
    clients.push_back(std::make_unique<net::THttpCli>());
    clients.back()->OnDocData = [](net::THttpCli&, const char* data, int len) { benchmark::DoNotOptimize(data[len - 1]); };
    clients.back()->OnRequestDone = [&](net::THttpCli& cli, net::THttpRequest, int error) {
      ++finished;
      if (error != 0 || cli.RcvdCount() != static_cast<long long>(kBodyBytes)) ++failed;
      if (started < count) next(cli);
    };
    next(*clients.back());
  }
  loop.pumpUntil([&] { return finished >= count; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, cpuSeconds(RUSAGE_SELF) - cpuBefore, failed};
}

Cost fetchWithCurl(const LocalTlsServer& server, int count, bool parallel) {
  const std::string config = "/tmp/wendrel-https-bench-curl-" + std::to_string(getpid()) + ".conf";
  {
    std::ofstream out(config);
    for (int i = 0; i < count; ++i) out << "url = \"" << server.Url(i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = "curl -sf --http1.0 --cacert '" + server.AuthorityFile() + "' " +
                              (parallel ? "--parallel --parallel-max " + std::to_string(count) + " " : "") + "-K " +
                              config + " >/dev/null 2>&1";
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(config.c_str());
  return {wall, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore, status == 0 ? 0 : count};
}

void report(benchmark::State& state, const Cost& ours, const Cost& curl) {
  if (ours.failed != 0 || curl.failed != 0) state.SkipWithError("a fetch failed");
  state.SetIterationTime(ours.wall);
  state.counters["wendrel_wall_ms"] = ours.wall * 1e3;
  state.counters["curl_wall_ms"] = curl.wall * 1e3;
  state.counters["wall_ratio"] = curl.wall > 0 ? ours.wall / curl.wall : 0;
  state.counters["wendrel_cpu_ms"] = ours.cpu * 1e3;
  state.counters["curl_cpu_ms"] = curl.cpu * 1e3;
  state.counters["cpu_ratio"] = curl.cpu > 0 ? ours.cpu / curl.cpu : 0;
}

// One server for both runs, started before any client exists (it forks).
const LocalTlsServer& server() {
  static const LocalTlsServer server;
  return server;
}

void BM_HttpsSequentialGets100(benchmark::State& state) {
  const LocalTlsServer& server = ::server();
  for (auto _ : state) report(state, fetchWithClient(server, kRequests, 1), fetchWithCurl(server, kRequests, false));
}
BENCHMARK(BM_HttpsSequentialGets100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HttpsConcurrentGets100(benchmark::State& state) {
  const LocalTlsServer& server = ::server();
  for (auto _ : state) report(state, fetchWithClient(server, kRequests, kRequests), fetchWithCurl(server, kRequests, true));
}
BENCHMARK(BM_HttpsConcurrentGets100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
