#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/peer_process.h"
#include "tests/support/temp_folder.h"

// Real peers for the network tests: processes started on free loopback ports, stopped with the
// object that started them.
namespace wendrel::net::testpeers {

using testsupport::PeerProcess;

int FreeLoopbackPort();
// Waits (at most a few seconds) until something accepts connections on the port.
void WaitUntilListening(int port);

// Bytes as a JSON string, one character per byte.
std::string JsonString(std::string_view bytes);
// The JSON strings of a file with one per line, back as bytes.
std::vector<std::string> ReadJsonLines(const std::filesystem::path& file);

// Steps of a scripted answer, joined with commas into a JSON list by Script().
std::string Send(std::string_view bytes);
std::string Sleep(int ms);
std::string Close();
std::string Reset();
std::string Hang();
// Sends bytes the given number of times over.
std::string Repeat(std::string_view bytes, int times);
// Sends bytes one at a time, waiting ms before each.
std::string Drip(std::string_view bytes, int ms);
std::string Script(const std::vector<std::string>& steps);

// The scripted HTTP server (scripted_http_server.py) on 127.0.0.1 or another loopback address.
class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(const std::string& address = "127.0.0.1");
  int Port() const { return port_; }
  std::string Url(std::string_view path) const;
  // Sets the script for a path ("*" for every other path); takes effect for the next request.
  void Route(const std::string& path, const std::string& script);
  // The exact bytes of every request received so far, in order.
  std::vector<std::string> Requests() const;

 private:
  void WriteRoutes();

  testsupport::TempFolder dir_;
  std::string address_;
  std::vector<std::pair<std::string, std::string>> routes_;
  PeerProcess process_;
  int port_ = 0;
};

// The scripted SOCKS server (scripted_socks_server.py); Script() takes its JSON object.
class ScriptedSocksServer {
 public:
  explicit ScriptedSocksServer(const std::string& script = "{}");
  void SetScript(const std::string& script);
  int Port() const { return port_; }
  // Every handshake message received, in order.
  std::vector<std::string> Messages() const;

 private:
  testsupport::TempFolder dir_;
  PeerProcess process_;
  int port_ = 0;
};

// tinyproxy as an HTTP proxy; with a user name it asks for Basic proxy authorization.
class Tinyproxy {
 public:
  explicit Tinyproxy(const std::string& user = "", const std::string& password = "");
  int Port() const { return port_; }

 private:
  testsupport::TempFolder dir_;
  int port_;
  PeerProcess process_;
};

// microsocks as a SOCKS 5 server; with a user name it asks for user and password.
class Microsocks {
 public:
  explicit Microsocks(const std::string& user = "", const std::string& password = "");
  int Port() const { return port_; }

 private:
  int port_;
  PeerProcess process_;
};

// Dante's SOCKS 4 and 5 server without authentication.
class DanteServer {
 public:
  DanteServer();
  int Port() const { return port_; }

 private:
  testsupport::TempFolder dir_;
  int port_;
  PeerProcess process_;
};

}  // namespace wendrel::net::testpeers
