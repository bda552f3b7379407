#pragma once

// Runs one of the Python test servers on a free loopback port for the life of the object.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/peer_process.h"

namespace wendrel::xml::testing {

class LoopbackServer {
 public:
  // The server script and its arguments; the server prints "PORT n" when it listens.
  explicit LoopbackServer(const std::vector<std::string>& arguments) : process_(WithPython(arguments)) {
    const std::string line = process_.ReadLine();
    if (std::sscanf(line.c_str(), "PORT %d", &port_) != 1)
      throw std::runtime_error("test server did not start: " + arguments.front());
  }

  int port() const { return port_; }

 private:
  static std::vector<std::string> WithPython(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/python3"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  testsupport::PeerProcess process_;
  int port_ = 0;
};

}  // namespace wendrel::xml::testing
