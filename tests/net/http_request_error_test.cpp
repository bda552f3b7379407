// The text a failed request is shown with: it says what failed and where, in the words of whoever
// refused it.

#include "net/http_request_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/http_cli.h"
#include "tests/net/client_recorder.h"
#include "tests/net/peers.h"

namespace wendrel::net {
namespace {

using namespace testpeers;

// Each case starts an async GET and compares what RequestErrorText builds from the client and its
// recorded error. When the failure happened after a redirect, the text ends with "(redirected to
// <target>)".
TEST(RequestErrorText, SaysWhatFailedAndWhere) {
  ScriptedHttpServer server;
  Microsocks guarded("sockuser", "sockpass");
  // Nothing is expected to listen on this port, so the redirect to it must fail with "Connection
  // refused".
  const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed";
  // /loop redirects to itself, so the client follows it until it reaches its redirect limit. That
  // error text carries no redirect target.
  server.Route("/loop", Script({Send("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n")}));
  server.Route("/toClosed", Script({Send("HTTP/1.0 301 Moved\r\nLocation: " + closed + "\r\n\r\n")}));
  server.Route("/toNowhere", Script({Send("HTTP/1.0 302 Found\r\nLocation: http://nowhere.invalid/feed\r\n\r\n")}));
  // The port in this Location is "80 evil.example". It must be rejected as a whole, not read as
  // port 80.
  server.Route("/toBadPort",
               Script({Send("HTTP/1.0 302 Found\r\nLocation: http://feeds.example:80 evil.example/feed\r\n\r\n")}));
  server.Route("/toIPv6", Script({Send("HTTP/1.0 302 Found\r\nLocation: http://[::1]:8080/feed\r\n\r\n")}));
  struct Case {
    const char* name;
    std::string url;
    std::function<void(THttpCli&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"redirect loop", server.Url("/loop"), nullptr, "Error 7: Too many redirects"},
      {"redirect to a closed port", server.Url("/toClosed"), nullptr,
       "Error 10061: Connection refused (redirected to " + closed + ")"},
      {"redirect to an unknown host", server.Url("/toNowhere"), nullptr,
       "Error 11001: Host not found (redirected to http://nowhere.invalid/feed)"},
      {"SOCKS server refuses the password", server.Url("/feed"),
       [&](THttpCli& c) {
         // Guarded accepts only sockuser/sockpass. Sending the right user with a wrong password
         // makes the SOCKS server itself refuse, so the request never reaches the HTTP server.
         c.SetSocksServer("127.0.0.1");
         c.SetSocksPort(std::to_string(guarded.Port()));
         c.SetSocksAuthentication(socksAuthenticateUsercode);
         c.SetSocksUsercode("sockuser");
         c.SetSocksPassword("wrong");
       },
       "Error 20015: socks authentication failed"},
      {"IPv6 address", "http://[::1]/feed", nullptr, "Error 8: IPv6 addresses are not supported"},
      {"IPv6 address with a port", "http://[::1]:8080/feed", nullptr, "Error 8: IPv6 addresses are not supported"},
      {"redirect to an IPv6 address", server.Url("/toIPv6"), nullptr,
       "Error 8: IPv6 addresses are not supported (redirected to http://[::1]:8080/feed)"},
      {"host name without ASCII form", "http://a\xff.example/feed", nullptr,
       "Error 6: Host name 'a\xff.example' has no ASCII form: string encoding error"},
      {"redirect to a port that is no number", server.Url("/toBadPort"), nullptr,
       "Error 6: Port '80 evil.example' of host 'feeds.example' is not a number (redirected to "
       "http://feeds.example:80 evil.example/feed)"},
  };
  // A fresh client for each case keeps the SOCKS settings of one case out of the next.
  for (const Case& c : cases) {
    THttpCli client;
    if (c.setup) c.setup(client);
    // The recorder is attached before GetASync, so it is in place when the request finishes.
    ClientRecorder rec(client);
    client.URL = c.url;
    client.GetASync();
    // The test stops if a case never finishes, rather than reading lastError from a request that
    // is still running.
    ASSERT_TRUE(rec.WaitDone()) << c.name;
    EXPECT_EQ(RequestErrorText(client, rec.lastError), c.expected) << c.name << ": " << c.url;
  }
  // The loop case asks the server 1 + kMaxRedirects times, and /toClosed, /toNowhere, /toIPv6 and
  // /toBadPort are asked once each, which makes the 4. The SOCKS, direct IPv6 and non-ASCII cases
  // must never reach the server; with kMaxRedirects at 5, for example, exactly 10 requests are
  // expected.
  EXPECT_EQ(server.Requests().size(), 1u + THttpCli::kMaxRedirects + 4) << "an unreachable target was asked";
}

}  // namespace
}  // namespace wendrel::net
