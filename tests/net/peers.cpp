/*
 * Starts and scripts the external peers for the network tests as child processes on loopback:
 * Python scripted HTTP and SOCKS servers, tinyproxy, microsocks and danted. Scripts are JSON built
 * by Send, Sleep and the other step helpers and joined by Script. The scripted servers read their
 * routes or script from a file in their own directory. They log what they receive as one JSON
 * string per line, which ReadJsonLines reads back. The Python servers report their port on their
 * first output line. The daemons get a free port chosen in advance and are polled with
 * WaitUntilListening until they accept.
 */
#include "tests/net/peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace wendrel::net::testpeers {

namespace {

// How long WaitUntilListening keeps retrying before it throws.
constexpr auto kStartTimeout = std::chrono::seconds(30);

std::filesystem::path SourceFile(const char* name) { return std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / name; }

std::vector<std::string> PythonServer(const char* script, std::vector<std::string> args) {
  std::vector<std::string> argv{"/usr/bin/python3", SourceFile(script).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // Writes to a ".tmp" sibling and renames it into place, so a server reading the file sees either
  // the old or the new whole text.
  std::ofstream out(file.string() + ".tmp", std::ios::binary);
  out << text;
  out.close();
  std::filesystem::rename(file.string() + ".tmp", file);
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // addr's port is 0, so the kernel picks one, and getsockname reads it back.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free port");
  close(fd);
  return ntohs(addr.sin_port);
}

void WaitUntilListening(int port) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // A new socket is used for each attempt and closed whether or not the connect succeeded.
    // Attempts repeat every 20 ms until the deadline.
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("peer never listened on port " + std::to_string(port));
}

std::string JsonString(std::string_view bytes) {
  std::string json = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '"' || u == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::vector<std::string> ReadJsonLines(const std::filesystem::path& file) {
  std::vector<std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::string value;
    // Starts at 1 and stops before the last character, skipping the quotes around each line's
    // string.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
      if (line[i] != '\\') {
        value += line[i];
        continue;
      }
      const char e = line[++i];
      switch (e) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'u':
          value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
          i += 4;
          break;
        // Any other escaped character, such as a quote or a backslash, is kept as it is.
        default: value += e;
      }
    }
    values.push_back(value);
  }
  return values;
}

std::string Send(std::string_view bytes) { return "{\"send\": " + JsonString(bytes) + "}"; }
std::string Sleep(int ms) { return "{\"sleep\": " + std::to_string(ms) + "}"; }
std::string Close() { return "{\"close\": true}"; }
std::string Reset() { return "{\"reset\": true}"; }
std::string Hang() { return "{\"hang\": true}"; }
std::string Repeat(std::string_view bytes, int times) {
  return "{\"repeat\": " + JsonString(bytes) + ", \"times\": " + std::to_string(times) + "}";
}
std::string Drip(std::string_view bytes, int ms) {
  return "{\"drip\": " + JsonString(bytes) + ", \"ms\": " + std::to_string(ms) + "}";
}

std::string Script(const std::vector<std::string>& steps) {
  std::string json = "[";
  // json.size() exceeds 1 once a step is in, so the separator goes only between steps.
  for (const auto& step : steps) json += (json.size() > 1 ? ", " : "") + step;
  return json + "]";
}

ScriptedHttpServer::ScriptedHttpServer(const std::string& address)
    : address_(address),
      process_((WriteRoutes(), PythonServer("scripted_http_server.py", {address, (dir_.path() / "routes.json").string(),
                                                                        (dir_.path() / "log.json").string()}))),
      port_(std::stoi(process_.ReadLine())) {}

std::string ScriptedHttpServer::Url(std::string_view path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + std::string(path);
}

void ScriptedHttpServer::Route(const std::string& path, const std::string& script) {
  // An existing path gets its script replaced in place and a new path is appended. Either way the
  // whole file is rewritten.
  for (auto& route : routes_) {
    if (route.first == path) {
      route.second = script;
      WriteRoutes();
      return;
    }
  }
  routes_.emplace_back(path, script);
  WriteRoutes();
}

void ScriptedHttpServer::WriteRoutes() {
  std::string json = "{";
  // Paths are escaped as JSON keys, while scripts are already JSON and go in as they are.
  for (const auto& [path, script] : routes_) json += (json.size() > 1 ? ", " : "") + JsonString(path) + ": " + script;
  WriteFile(dir_.path() / "routes.json", json + "}");
}

std::vector<std::string> ScriptedHttpServer::Requests() const { return ReadJsonLines(dir_.path() / "log.json"); }

ScriptedSocksServer::ScriptedSocksServer(const std::string& script)
    : process_((SetScript(script), PythonServer("scripted_socks_server.py", {(dir_.path() / "script.json").string(),
                                                                             (dir_.path() / "log.json").string()}))),
      port_(std::stoi(process_.ReadLine())) {}

void ScriptedSocksServer::SetScript(const std::string& script) { WriteFile(dir_.path() / "script.json", script); }

std::vector<std::string> ScriptedSocksServer::Messages() const { return ReadJsonLines(dir_.path() / "log.json"); }

Tinyproxy::Tinyproxy(const std::string& user, const std::string& password)
    : port_(FreeLoopbackPort()),
      process_((WriteFile(dir_.path() / "tinyproxy.conf",
                          "Port " + std::to_string(port_) +
                              "\nListen 127.0.0.1\nTimeout 30\nMaxClients 300\nAllow 127.0.0.1\nLogLevel Critical\n" +
                              (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n")),
                std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", (dir_.path() / "tinyproxy.conf").string()}),
               true) {
  // Construction returns only once a connect to the chosen port succeeds.
  WaitUntilListening(port_);
}

Microsocks::Microsocks(const std::string& user, const std::string& password)
    : port_(FreeLoopbackPort()),
      process_(
          [&] {
            std::vector<std::string> argv{"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
            // The credentials are passed only when a user is given.
            if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
            return argv;
          }(),
          true) {
  WaitUntilListening(port_);
}

DanteServer::DanteServer()
    : port_(FreeLoopbackPort()),
      process_((WriteFile(dir_.path() / "danted.conf",
                          "logoutput: /dev/null\ninternal: 127.0.0.1 port = " + std::to_string(port_) +
                              "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n"
                              "user.privileged: root\nuser.unprivileged: nobody\n"
                              "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                              "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"),
                std::vector<std::string>{"/usr/sbin/danted", "-f", (dir_.path() / "danted.conf").string(), "-N", "1"}),
               true) {
  WaitUntilListening(port_);
}

}  // namespace wendrel::net::testpeers
