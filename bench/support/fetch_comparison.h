// What the fetch benchmarks share: a forked loopback server, the document it serves, the fetches by
// THttpCli and by curl, and the report of one against the other.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace wendrel::bench {

constexpr std::size_t kBodyBytes = 50 * 1024;

struct Cost {
  double wall = 0;
  double cpu = 0;
  int failed = 0;
};

// The URL of the i-th fetch.
using UrlOf = std::function<std::string(int)>;

// A listening TCP socket on a free loopback port; port receives its number.
int listenOnLoopback(int& port);

// The HTTP/1.0 answer to every request: a kBodyBytes document and a close.
std::string documentAnswer();

// A forked HTTP/1.0 server answering each request with an answer and a close, one after another or, all at
// once, each connection by a process of its own; it ends with the object. The request for Url(i) gets the
// answer i (modulo their number): with one answer every URL gets the same.
class LocalServer {
 public:
  enum class Serving { OneAtATime, AllAtOnce };

  explicit LocalServer(std::string answer = documentAnswer(), Serving serving = Serving::OneAtATime);
  explicit LocalServer(std::vector<std::string> answers, Serving serving = Serving::OneAtATime);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::string Url(int i) const;
  UrlOf Urls() const;

 private:
  [[noreturn]] void Serve();
  void Answer(int conn) const;

  std::vector<std::string> answers_;
  Serving serving_;
  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Runs count fetches, at most parallel at a time, with THttpCli on this thread's loop.
Cost fetchWithClient(const UrlOf& url, int count, int parallel);

// Runs count fetches by one curl process; curlOptions come first on its command line.
Cost fetchWithCurl(const UrlOf& url, int count, const std::string& curlOptions);

void report(benchmark::State& state, const Cost& ours, const Cost& curl);

}  // namespace wendrel::bench
