#pragma once

#include <string>
#include <vector>

#include "net/custom_wsocket_detail.h"

namespace wendrel::net::testing {

// Writes every event of a socket as one short line ("connected 0", "data abc", "closed 10054"),
// so a test compares the whole sequence at once. Consecutive data events merge into one line.
class SocketRecorder {
 public:
  // readChunk: how much each OnDataAvailable takes; 0 leaves the data waiting.
  void attach(TCustomWSocket& socket, int readChunk = 4096);
  std::string sequence() const;
  bool Has(const std::string& line) const;
  bool closed() const { return Has("closed", true); }

  std::vector<std::string> lines;
  std::string data;
  int dataEvents = 0;

 private:
  bool Has(const std::string& prefix, bool prefixOnly) const;
  void Add(const std::string& line);
};

const char* stateName(TSocketState state);

}  // namespace wendrel::net::testing
