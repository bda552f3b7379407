// HTTPS from a local server: 100 sequential and 100 concurrent GETs of a 50 KB body, each on a new
// connection with a full handshake and both certificate checks, by THttpCli and by curl on the same
// URLs in the same run, reported as ratios (ours / curl).
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/fetch_comparison.h"

namespace {

using namespace wendrel::bench;

constexpr int kServerProcesses = 8;
constexpr int kRequests = 100;

// Test certificates from the tests' script, and an HTTPS/1.0 server of forked OpenSSL processes
// that answer every request with the same 50 KB document and a close.
class LocalTlsServer {
 public:
  LocalTlsServer()
      : folder_(std::filesystem::temp_directory_path() / ("wendrel-https-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    const std::string makePki = "bash '" WENDREL_TLS_PKI_SCRIPT "' '" + folder_.string() + "'";
    if (std::system(makePki.c_str()) != 0) std::abort();
    setenv("SSL_CERT_FILE", AuthorityFile().c_str(), 1);

    listener_ = listenOnLoopback(port_);
    for (int i = 0; i < kServerProcesses; ++i) {
      const pid_t pid = fork();
      if (pid == 0) Serve();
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
  std::string Url(int i) const {
    return "https://localhost:" + std::to_string(port_) + "/feed" + std::to_string(i) + ".xml";
  }
  std::string AuthorityFile() const { return (folder_ / "ca.pem").string(); }
  UrlOf Urls() const {
    return [this](int i) { return Url(i); };
  }

 private:
  [[noreturn]] void Serve() {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(context, (folder_ / "good.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, (folder_ / "good.key").c_str(), SSL_FILETYPE_PEM) != 1)
      _exit(1);
    const std::string answer = documentAnswer();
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

std::string CurlOptions(const LocalTlsServer& server, int parallel) {
  return "-sf --http1.0 --cacert '" + server.AuthorityFile() + "'" +
         (parallel > 1 ? " --parallel --parallel-max " + std::to_string(parallel) : "");
}

// One server for both runs, started before any client exists (it forks).
const LocalTlsServer& server() {
  static const LocalTlsServer server;
  return server;
}

void BM_HttpsSequentialGets100(benchmark::State& state) {
  const LocalTlsServer& server = ::server();
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), kRequests, 1),
           fetchWithCurl(server.Urls(), kRequests, CurlOptions(server, 1)));
}
BENCHMARK(BM_HttpsSequentialGets100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HttpsConcurrentGets100(benchmark::State& state) {
  const LocalTlsServer& server = ::server();
  for (auto _ : state)
    report(state, fetchWithClient(server.Urls(), kRequests, kRequests),
           fetchWithCurl(server.Urls(), kRequests, CurlOptions(server, kRequests)));
}
BENCHMARK(BM_HttpsConcurrentGets100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
