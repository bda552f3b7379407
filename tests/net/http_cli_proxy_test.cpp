/*
 * Runs THttpCli through real proxy and SOCKS peers and through scripted servers. Each test routes
 * a canned answer on a ScriptedHttpServer, points the client at a peer, and compares the outcome
 * string that fetch builds with ClientRecorder. Besides plain success, the tests cover proxy
 * authentication, SOCKS 4, 4A and 5 with and without a password, the exact SOCKS 4A request,
 * scripted SOCKS failures that end the request before the HTTP server sees anything, and redirects
 * built from Host returning to the server's port on every route.
 */
#include <gtest/gtest.h>

#include <functional>

#include "net/http_cli.h"
#include "tests/net/client_recorder.h"
#include "tests/net/peers.h"

namespace wendrel::net {
namespace {

using namespace testpeers;

// The one answer every route gives; its body is 16 bytes, which kFetched expects together with
// status 200 and error 0.
constexpr const char* kHello = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<rss>hello</rss>";
constexpr const char* kFetched = "200 [text/xml] 16 bytes, error 0";

// Starts an asynchronous GET, pumps until OnRequestDone and returns the outcome string. When
// socksEvents is given, the SOCKS connect and error handlers append to it. A new recorder is made
// on each call and sets the client's handlers again.
std::string fetch(THttpCli& cli, const std::string& url, std::string* socksEvents = nullptr) {
  ClientRecorder rec(cli);
  if (socksEvents) {
    cli.OnSocksConnected = [socksEvents](THttpCli&, int error) {
      *socksEvents += "connected(" + std::to_string(error) + ") ";
    };
    cli.OnSocksError = [socksEvents](THttpCli&, int error, const std::string& msg) {
      *socksEvents += "error(" + std::to_string(error) + "," + msg + ") ";
    };
  }
  cli.URL = url;
  cli.GetASync();
  EXPECT_TRUE(rec.WaitDone()) << url;
  return rec.Outcome();
}

class ProxyTest : public ::testing::Test {
 protected:
  // Every path gets the same answer, so each test only varies how the client reaches the server.
  ProxyTest() { server.Route("*", Script({Send(kHello)})); }
  ScriptedHttpServer server;
  THttpCli cli;
};

TEST_F(ProxyTest, TinyproxyWithBasicProxyAuthorization) {
  Tinyproxy proxy("feeduser", "feedpass");
  cli.Proxy = "127.0.0.1";
  cli.ProxyPort = std::to_string(proxy.Port());
  // Before any request the status code is 0.
  EXPECT_EQ(cli.StatusCode(), 0);
  fetch(cli, server.Url("/feed.xml"));
  // Without credentials, the first fetch must end with the proxy's 407.
  EXPECT_EQ(cli.StatusCode(), 407) << "the proxy let an unauthorised request through";
  cli.ProxyUsername = "feeduser";
  cli.ProxyPassword = "feedpass";
  // With proxy credentials set on the same client, the second fetch goes through to the server.
  EXPECT_EQ(fetch(cli, server.Url("/feed.xml")), kFetched);
  ASSERT_FALSE(server.Requests().empty());
  // The 14 characters include the trailing blank, so what reached the server starts with the bare
  // path.
  EXPECT_EQ(server.Requests().back().substr(0, 14), "GET /feed.xml ");
}

TEST_F(ProxyTest, MicrosocksSocks5WithAndWithoutPassword) {
  Microsocks open;
  cli.SetSocksServer("127.0.0.1");
  cli.SetSocksPort(std::to_string(open.Port()));
  EXPECT_EQ(fetch(cli, server.Url("/open")), kFetched);

  Microsocks guarded("sockuser", "sockpass");
  THttpCli client;
  client.SetSocksServer("127.0.0.1");
  client.SetSocksPort(std::to_string(guarded.Port()));
  // Username and password authentication is switched on explicitly. With the wrong password the
  // refusal ends the request as 404 with no body and error 20015.
  client.SetSocksAuthentication(socksAuthenticateUsercode);
  client.SetSocksUsercode("sockuser");
  client.SetSocksPassword("wrong");
  std::string events;
  const std::string refused = fetch(client, server.Url("/guarded"), &events);
  EXPECT_EQ(refused, "404 [] 0 bytes, error 20015") << events;
  // Only the password changes on the same client, and the next fetch succeeds.
  client.SetSocksPassword("sockpass");
  EXPECT_EQ(fetch(client, server.Url("/guarded")), kFetched);
}

TEST_F(ProxyTest, DanteSocks4And5) {
  DanteServer dante;
  // A fresh client for each level, so the settings for level 4 don't carry into level 5. Each
  // level must report one SOCKS connection with error 0 and no SOCKS error.
  for (const char* level : {"4", "5"}) {
    THttpCli client;
    client.SetSocksServer("127.0.0.1");
    client.SetSocksPort(std::to_string(dante.Port()));
    client.SetSocksLevel(level);
    std::string events;
    EXPECT_EQ(fetch(client, server.Url("/dante"), &events), kFetched) << "level " << level;
    EXPECT_EQ(events, "connected(0) ") << "level " << level;
  }
}

// A server that builds its redirection from Host (as any Apache site does) sends the client back to its
// own port only when Host names it: directly, through an HTTP proxy and through SOCKS alike.
TEST_F(ProxyTest, RedirectBuiltFromHostKeepsTheServersPort) {
  // The Location names whatever host the Host field carried, so a Host without the port would send
  // the client to the default HTTP port instead.
  const std::string moved = Script({Send("HTTP/1.0 302 Found\r\nLocation: http://{host}/target\r\n\r\n")});
  server.Route("/moved", moved);
  // The scripted server as the proxy itself reads the client's own request, absolute address and all.
  server.Route(server.Url("/moved"), moved);
  Tinyproxy tinyproxy;
  Microsocks microsocks;
  DanteServer dante;
  struct Way {
    const char* name;
    std::function<void(THttpCli&)> setup;
  };
  // Each way sets up a fresh client. For the scripted proxy, Proxy holds this same server's
  // address and port.
  const Way ways[] = {
      {"direct", [](THttpCli&) {}},
      {"scripted proxy", [&](THttpCli& c) { c.Proxy = "127.0.0.1:" + std::to_string(server.Port()); }},
      // tinyproxy writes a Host field of its own: the redirection has to come back through it.
      {"tinyproxy",
       [&](THttpCli& c) {
         c.Proxy = "127.0.0.1";
         c.ProxyPort = std::to_string(tinyproxy.Port());
       }},
      {"microsocks 5",
       [&](THttpCli& c) {
         c.SetSocksServer("127.0.0.1");
         c.SetSocksPort(std::to_string(microsocks.Port()));
       }},
      {"dante 4",
       [&](THttpCli& c) {
         c.SetSocksServer("127.0.0.1");
         c.SetSocksPort(std::to_string(dante.Port()));
         c.SetSocksLevel("4");
       }},
  };
  // What Host must carry on the first request of every way: the server's own address and port.
  const std::string hostField = "\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  for (const Way& way : ways) {
    THttpCli client;
    way.setup(client);
    const std::size_t before = server.Requests().size();
    EXPECT_EQ(fetch(client, server.Url("/moved")), kFetched) << way.name;
    const auto requests = server.Requests();
    // Exactly two requests for each way: the first to /moved, then the followed redirect to
    // /target.
    ASSERT_EQ(requests.size(), before + 2) << way.name;
    EXPECT_NE(requests[before + 1].find("/target HTTP/1.0\r\n"), std::string::npos) << way.name;
    // Checked on the first request, the one whose Host field the Location was built from.
    EXPECT_NE(requests[before].find(hostField), std::string::npos) << way.name << ": " << requests[before];
  }
}

TEST_F(ProxyTest, ScriptedSocks4ASendsTheHostName) {
  // The scripted SOCKS server relays the connection and keeps the request bytes it received in
  // Messages.
  ScriptedSocksServer socks(R"({"relay": true})");
  cli.SetSocksServer("127.0.0.1");
  cli.SetSocksPort(std::to_string(socks.Port()));
  // A lower-case "4a" is accepted, and SocksLevel reports it in capitals.
  cli.SetSocksLevel("4a");
  cli.SetSocksUsercode("bob");
  EXPECT_EQ(cli.SocksLevel(), "4A");
  EXPECT_EQ(fetch(cli, server.Url("/via4a")), kFetched);
  const std::string port = std::to_string(server.Port());
  // The port goes out high byte first; for example, port 8080 gives the bytes 0x1F and 0x90.
  const std::string portBytes{static_cast<char>(server.Port() >> 8), static_cast<char>(server.Port() & 0xFF)};
  ASSERT_EQ(socks.Messages().size(), 1u);
  // The user code and then the host name go as text, each followed by its NUL, so the client sends
  // the name rather than an address it resolved itself.
  EXPECT_EQ(socks.Messages()[0], std::string("\x04\x01", 2) + portBytes +
                                     std::string("\0\0\0\x01"
                                                 "bob\0",
                                                 8) +
                                     "127.0.0.1" + std::string(1, '\0'));
}

TEST_F(ProxyTest, ScriptedSocksErrorsEndTheRequest) {
  struct Case {
    const char* name;
    const char* level;
    std::string script;
    std::string expectedEvents;
    int error;
  };
  // Two replies that the client reads as failures, whose reason text comes through OnSocksError
  // after the connect event, and two servers that close during the handshake, where only the error
  // number is checked.
  const Case cases[] = {
      {"socks 4 rejected", "4", R"({"reply": "\u0000\u005b\u0000\u0000\u0000\u0000\u0000\u0000"})",
       "connected(0) error(20016,request rejected or failed) ", 20016},
      {"socks 5 refused", "5", R"({"reply": "\u0005\u0005\u0000\u0001\u0000\u0000\u0000\u0000\u0000\u0000"})",
       "connected(0) error(20008,connection refused) ", 20008},
      {"socks 5 closes at greeting", "5", R"({"close_at": "greeting"})", "", 20001},
      {"socks 4 closes at request", "4", R"({"close_at": "request"})", "", 20001},
  };
  for (const auto& c : cases) {
    ScriptedSocksServer socks(c.script);
    THttpCli client;
    client.SetSocksServer("127.0.0.1");
    client.SetSocksPort(std::to_string(socks.Port()));
    client.SetSocksLevel(c.level);
    std::string events;
    const std::string outcome = fetch(client, server.Url("/never"), &events);
    EXPECT_EQ(outcome, "404 [] 0 bytes, error " + std::to_string(c.error)) << c.name << ": " << events;
    // The cases that close early leave expectedEvents empty, so their events are not compared.
    if (!c.expectedEvents.empty()) {
      EXPECT_EQ(events, c.expectedEvents) << c.name;
    }
    // No case lets a request through to the HTTP server.
    EXPECT_TRUE(server.Requests().empty()) << c.name;
  }
}

TEST_F(ProxyTest, BytesBehindTheSocks5ReplyAreHandedOutFirst) {
  // The server answers with a bound host name and the whole HTTP answer in the same write.
  const std::string name(200, 'h');
  // The reply names a 200-character host after its length byte, so the client can only find where
  // the reply ends by reading that length.
  std::string reply = std::string("\x05\x00\x00\x03", 4) + static_cast<char>(name.size()) + name + "\x01\xbb";
  ScriptedSocksServer socks("{\"reply\": " + JsonString(reply) + ", \"after\": " + JsonString(kHello) + "}");
  cli.SetSocksServer("127.0.0.1");
  cli.SetSocksPort(std::to_string(socks.Port()));
  // The target address is only passed to the SOCKS server. The answer is the "after" text that the
  // script sends behind the reply, so kFetched shows those bytes were read as the HTTP answer.
  EXPECT_EQ(fetch(cli, "http://127.0.0.1:9/anything"), kFetched);
}

}  // namespace
}  // namespace wendrel::net
