#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::net {

// Longest answer a proxy may give to CONNECT before the tunnel opens.
inline constexpr std::size_t kMaxTunnelAnswer = 16384;

// A proxy's answer to CONNECT, read from the bytes received so far.
struct HttpTunnelAnswer {
  enum class Result { Incomplete, Opened, Refused, TooLong };
  Result result = Result::Incomplete;
  std::string statusLine;       // without its line end, once the header is complete
  std::size_t headerBytes = 0;  // the answer's length up to and including its empty line
};

// Any 2xx status opens the tunnel; the header ends with an empty line (CR LF or LF alone).
HttpTunnelAnswer ReadHttpTunnelAnswer(std::string_view received);

}  // namespace wendrel::net
