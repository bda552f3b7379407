/*
 * Decides from the bytes received so far whether a proxy's CONNECT answer is complete, and if so
 * whether it opened the tunnel.
 */
#include "net/http_tunnel_answer_detail.h"

namespace wendrel::net {

HttpTunnelAnswer ReadHttpTunnelAnswer(std::string_view received) {
  HttpTunnelAnswer answer;
  const auto crlf = received.find("\r\n\r\n");
  const auto lf = received.find("\n\n");
  std::size_t end;
  // The earlier of the two empty-line forms ends the header; for "HTTP/1.1 200 Connection
  // established\r\n\r\n", end is 39.
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf)) {
    end = crlf + 4;
  } else if (lf != std::string_view::npos) {
    end = lf + 2;
  } else {
    answer.result =
        received.size() > kMaxTunnelAnswer ? HttpTunnelAnswer::Result::TooLong : HttpTunnelAnswer::Result::Incomplete;
    return answer;
  }
  if (end > kMaxTunnelAnswer) {
    answer.result = HttpTunnelAnswer::Result::TooLong;
    return answer;
  }
  answer.headerBytes = end;
  std::string_view statusLine = received.substr(0, received.find('\n'));
  if (!statusLine.empty() && statusLine.back() == '\r') statusLine.remove_suffix(1);
  answer.statusLine = std::string(statusLine);
  // "HTTP/1.x 2nn ..."
  const bool opened =
      statusLine.starts_with("HTTP/1.") && statusLine.size() >= 12 && statusLine[8] == ' ' && statusLine[9] == '2';
  answer.result = opened ? HttpTunnelAnswer::Result::Opened : HttpTunnelAnswer::Result::Refused;
  return answer;
}

}  // namespace wendrel::net
