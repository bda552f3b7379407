/*
 * Tests the pieces that make up an HTTP/1.0 request: Base64 encoding for Basic credentials, the
 * HTTP date format, and BuildRequestHeader, which turns an HttpRequestFields into a list of header
 * lines. Joined turns that list into one string, so a whole header is compared in a single
 * assertion. The header test covers a minimal request, a request with every field set, and fields
 * that are set but must not be sent.
 */
#include "net/http_request_text_detail.h"

#include <gtest/gtest.h>

#include "net/base64_detail.h"

namespace wendrel::net {
namespace {

// Every line gets a trailing newline, the last one too, so {"a", "b"} becomes "a\nb\n" and an
// empty list becomes "".
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(Base64, EncodesWithPadding) {
  // These cases cover each padding length: one input byte gives two characters plus "==", two
  // bytes give three plus "=", and three bytes give four with no padding. The \xff case checks
  // that bytes above 127 are encoded as unsigned values.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"user:pw", "dXNlcjpwdw=="}, {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << "input " << in;
}

TEST(HttpDate, FormatsDayMonthAndClock) {
  using namespace std::chrono;
  // The weekday is worked out from the date, the day is zero-padded, and the time is printed in
  // 24-hour form with two digits per field; the second case checks midnight.
  EXPECT_EQ(FormatHttpDate(sys_days{1994y / November / 6} + 8h + 49min + 37s), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(sys_days{2026y / January / 1} + 0s), "Thu, 01 Jan 2026 00:00:00 GMT");
}

TEST(RequestHeader, LinesComeInTheirFixedOrder) {
  using namespace std::chrono;
  HttpRequestFields minimal;
  minimal.Method = "GET";
  minimal.Path = "/feeds/news.xml";
  minimal.TargetHost = "example.org";
  // With nothing else set, only the request line and Host are sent, and the request line always
  // names HTTP/1.0.
  EXPECT_EQ(Joined(BuildRequestHeader(minimal)), "GET /feeds/news.xml HTTP/1.0\nHost: example.org\n");

  HttpRequestFields full = minimal;
  full.Method = "POST";
  full.Sender = "me@example.org";
  full.Accept = "*/*";
  full.Reference = "http://ref/";
  full.AcceptLanguage = "en";
  full.ContentTypePost = "application/x-www-form-urlencoded";
  full.Agent = "Mozilla/3.0 (compatible)";
  full.NoCache = true;
  full.PostSize = 9000;
  full.ModifiedSince = sys_days{2024y / March / 5} + 13h + 4min + 5s;
  full.Username = "user";
  full.Password = "pw";
  // ViaProxy has to be set before Proxy-Authorization is sent.
  full.ViaProxy = true;
  full.ProxyUsername = "proxy";
  full.ProxyPassword = "secret";
  full.Cookie = "a=1";
  full.RangeBegin = "100";
  // The line order is fixed by BuildRequestHeader, not by the order the fields were set.
  // Authorization carries the Base64 of "username:password", as the "user:pw" case above shows,
  // and RangeBegin "100" becomes the open-ended range "bytes=100-".
  EXPECT_EQ(Joined(BuildRequestHeader(full)),
            "POST /feeds/news.xml HTTP/1.0\n"
            "From: me@example.org\n"
            "Accept: */*\n"
            "Referer: http://ref/\n"
            "Accept-Language: en\n"
            "Content-Type: application/x-www-form-urlencoded\n"
            "User-Agent: Mozilla/3.0 (compatible)\n"
            "Host: example.org\n"
            "Pragma: no-cache\n"
            "Content-Length: 9000\n"
            "If-Modified-Since: Tue, 05 Mar 2024 13:04:05 GMT\n"
            "Authorization: Basic dXNlcjpwdw==\n"
            "Proxy-Authorization: Basic cHJveHk6c2VjcmV0\n"
            "Cookie: a=1\n"
            "Range: bytes=100-\n");

  HttpRequestFields direct = minimal;
  direct.ProxyUsername = "proxy";         // proxy credentials only go to a proxy
  direct.ContentTypePost = "text/plain";  // and the POST lines only with a POST
  // Setting ProxyUsername without ViaProxy, or ContentTypePost on a GET, leaves the output
  // identical to the minimal header.
  EXPECT_EQ(Joined(BuildRequestHeader(direct)), "GET /feeds/news.xml HTTP/1.0\nHost: example.org\n");
}

}  // namespace
}  // namespace wendrel::net
