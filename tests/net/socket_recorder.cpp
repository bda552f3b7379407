/*
 * Turns the callbacks of a TCustomWSocket into short text lines kept in lines, and also appends
 * each chunk read in OnDataAvailable to data, so a test can compare one joined string or look for
 * single lines. attach replaces the socket's handlers with lambdas that capture this, so the
 * recorder must outlive every event of that socket. sequence and Has only read what those handlers
 * collected.
 */
#include "tests/net/socket_recorder.h"

namespace wendrel::net::testing {

const char* stateName(TSocketState state) {
  static constexpr const char* kNames[] = {"invalid",   "opened",    "bound",     "connecting",
                                           "connected", "accepting", "listening", "closed"};
  // The name is picked by position, so kNames must list the names in the order of the TSocketState
  // values.
  return kNames[state];
}

void SocketRecorder::Add(const std::string& line) { lines.push_back(line); }

void SocketRecorder::attach(TCustomWSocket& socket, int readChunk) {
  socket.OnChangeState = [this](TCustomWSocket&, TSocketState, TSocketState now) {
    Add(std::string("state ") + stateName(now));
  };
  socket.OnSessionConnected = [this](TCustomWSocket&, Word error) { Add("connected " + std::to_string(error)); };
  socket.OnSessionClosed = [this](TCustomWSocket&, Word error) { Add("closed " + std::to_string(error)); };
  socket.OnDataSent = [this](TCustomWSocket&, Word error) { Add("sent " + std::to_string(error)); };
  socket.OnSessionAvailable = [this](TCustomWSocket&, Word error) { Add("available " + std::to_string(error)); };
  socket.OnDnsLookupDone = [this](TCustomWSocket&, Word error) { Add("dns " + std::to_string(error)); };
  socket.OnDataAvailable = [this, readChunk](TCustomWSocket& sender, Word) {
    ++dataEvents;
    // With readChunk 0 the event is only counted, and the bytes stay unread in the socket.
    if (readChunk == 0) return;
    std::string chunk(static_cast<std::size_t>(readChunk), '\0');
    const int got = sender.Receive(chunk.data(), readChunk);
    // A read of zero or a failed read leaves lines and data unchanged.
    if (got <= 0) return;
    chunk.resize(static_cast<std::size_t>(got));
    data += chunk;
    // A chunk that follows a data line extends that line, so reads of "ab" and then "c" give the
    // single line "data abc" rather than two lines.
    if (!lines.empty() && lines.back().rfind("data ", 0) == 0) {
      lines.back() += chunk;
    } else {
      Add("data " + chunk);
    }
  };
}

// Joins the lines with " | ", so {"connected 0", "closed 0"} gives "connected 0 | closed 0", and
// no lines give an empty string.
std::string SocketRecorder::sequence() const {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += " | ";
    joined += line;
  }
  return joined;
}

bool SocketRecorder::Has(const std::string& line) const { return Has(line, false); }

bool SocketRecorder::Has(const std::string& prefix, bool prefixOnly) const {
  for (const std::string& line : lines)
    if (prefixOnly ? line.rfind(prefix, 0) == 0 : line == prefix) return true;
  return false;
}

}  // namespace wendrel::net::testing
