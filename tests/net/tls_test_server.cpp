/*
 * Starts the HTTPS test server. A shell script writes a test authority and certificates into a
 * temporary folder, then the Python server starts on that folder and writes ports.json. The
 * listener names and ports in that file are read into ports_. If starting fails, the constructor
 * stops the server again before rethrowing. ScopedTrust sets an environment variable for its own
 * lifetime and afterwards restores or removes it.
 */
#include "tests/net/tls_test_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wendrel::net::testpeers {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);

std::filesystem::path SourceFile(const char* name) { return std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / name; }

// Single quotes keep a path that contains spaces as one shell word.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The flat JSON object the server writes: {"name": port, ...}.
std::map<std::string, int> ReadPorts(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  std::map<std::string, int> ports;
  // Matches each "name": digits pair, so the file must have exactly one space after each colon. A
  // name that appears twice keeps its last port.
  const std::regex entry("\"(\\w+)\": (\\d+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it)
    ports[(*it)[1]] = std::stoi((*it)[2]);
  return ports;
}

}  // namespace

TlsTestServer::TlsTestServer() {
  try {
    Start();
  } catch (...) {
    Stop();
    throw;
  }
}

void TlsTestServer::Start() {
  const std::string makePki = "bash " + Quoted(SourceFile("make_test_pki.sh")) + " " + Quoted(folder_.path());
  if (std::system(makePki.c_str()) != 0) throw std::runtime_error("making the test certificates failed");
  server_ = std::make_unique<testsupport::PeerProcess>(
      std::vector<std::string>{"/usr/bin/python3", SourceFile("tls_test_server.py").string(), folder_.path().string()});
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // Polls every 10 ms for ports.json and takes its appearance as the server being ready. It gives
  // up after kStartTimeout.
  while (!std::filesystem::exists(folder_ / "ports.json")) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the TLS test server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ports_ = ReadPorts(folder_ / "ports.json");
}

void TlsTestServer::Stop() { server_.reset(); }

TlsTestServer::~TlsTestServer() { Stop(); }

ScopedTrust::ScopedTrust(const std::filesystem::path& path, std::string variable) : variable_(std::move(variable)) {
  if (const char* value = std::getenv(variable_.c_str())) {
    had_ = true;
    previous_ = value;
  }
  // Overwrite 1 replaces any current value. The previous value was saved first, so the destructor
  // can put it back.
  setenv(variable_.c_str(), path.c_str(), 1);
}

ScopedTrust::~ScopedTrust() {
  if (had_) {
    setenv(variable_.c_str(), previous_.c_str(), 1);
  } else {
    unsetenv(variable_.c_str());
  }
}

}  // namespace wendrel::net::testpeers
