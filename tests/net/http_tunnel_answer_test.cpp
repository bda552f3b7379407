/*
 * Checks how ReadHttpTunnelAnswer classifies a proxy's reply to a tunnel request from the bytes
 * received so far. A finished answer yields its status line and its header length. An answer still
 * missing its blank line, or one longer than kMaxTunnelAnswer, yields an empty status line and
 * zero length.
 */
#include "net/http_tunnel_answer_detail.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::net {
namespace {

using Result = HttpTunnelAnswer::Result;

// A 2xx status opens the tunnel, and any other first line refuses it, even a truncated "2".
// headerBytes counts only up to the blank line: in the LF-only case "HTTP/1.1 204 No Content\n" is
// 24 bytes, "Via: proxy\n" is 11 and "\n" is 1, which makes 36 and leaves the trailing bytes out.
TEST(HttpTunnelAnswerTest, StatusAndHeaderEndDecideTheTunnel) {
  struct Case {
    std::string received;
    Result result;
    std::string statusLine;
    std::size_t headerBytes;
  } cases[] = {
      {"HTTP/1.0 200 Connection established\r\n\r\n", Result::Opened, "HTTP/1.0 200 Connection established", 39},
      {"HTTP/1.1 204 No Content\nVia: proxy\n\n\x16\x03", Result::Opened, "HTTP/1.1 204 No Content", 36},
      {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", Result::Refused,
       "HTTP/1.0 407 Proxy Authentication Required", 73},
      {"HTTP/1.0 2\r\n\r\n", Result::Refused, "HTTP/1.0 2", 14},
      {"SSH-2.0-OpenSSH\r\n\r\n", Result::Refused, "SSH-2.0-OpenSSH", 19},
      {"HTTP/1.0 200 Connection established\r\n", Result::Incomplete, "", 0},
      {"", Result::Incomplete, "", 0},
      {std::string(kMaxTunnelAnswer + 1, 'x'), Result::TooLong, "", 0},
      {"HTTP/1.0 200 OK\r\n" + std::string(kMaxTunnelAnswer, 'x') + "\r\n\r\n", Result::TooLong, "", 0},
  };
  for (const auto& c : cases) {
    const HttpTunnelAnswer answer = ReadHttpTunnelAnswer(c.received);
    // Only the first 60 bytes label a failure, so the long TooLong inputs do not flood the output.
    const std::string shown = c.received.substr(0, 60);
    EXPECT_EQ(answer.result, c.result) << shown;
    EXPECT_EQ(answer.statusLine, c.statusLine) << shown;
    EXPECT_EQ(answer.headerBytes, c.headerBytes) << shown;
  }
}

}  // namespace
}  // namespace wendrel::net
