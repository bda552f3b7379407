/*
 * Runs THttpCli GETs over TLS against one shared TlsTestServer whose named listeners present
 * different certificates or misbehave. It compares the recorder's events, outcome and body with
 * plain HTTP and with the expected failure reasons. Each test gets a fresh client and a
 * ScopedTrust built from the server's authority file. Fetch starts an asynchronous GET and waits
 * for its end, so every check reads a finished request. The proxy tests repeat requests through a
 * tinyproxy tunnel with credentials and through a microsocks SOCKS server.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/http_cli.h"
#include "net/tls_errors_detail.h"
#include "net/wsocket.h"
#include "tests/net/client_recorder.h"
#include "tests/net/peers.h"
#include "tests/net/tls_test_server.h"

namespace wendrel::net {
namespace {

using namespace testpeers;

// Events of a request that ended before the connection was ever reported: no header, no body.
std::string EndedBeforeConnecting(int error) {
  // The trailing space matches the separator the recorder puts after each event, so the whole
  // string can be compared at once.
  return "state1 state3 state4 state0 done(1," + std::to_string(error) + ") ";
}

class HttpsClientTest : public ::testing::Test {
 protected:
  // The server is created once for the suite, so each listener keeps its port across tests and Url
  // and Echo give the same text in every test.
  static void SetUpTestSuite() { server_ = std::make_unique<TlsTestServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  static std::string Url(const std::string& scheme, const std::string& listener, const std::string& path,
                         const std::string& host = "localhost") {
    return scheme + "://" + host + ":" + std::to_string(server_->Port(listener)) + path;
  }

  // What the test server echoes of a request for path at the listener: the request line, the Host
  // field (the port included, none of the listeners being on a default port), the transport, the
  // other fields' names.
  static std::string Echo(const std::string& path, const std::string& listener, const std::string& transport,
                          const std::string& host = "localhost") {
    // The transport part is "plain" or "tls:" followed by a host name, as the callers below pass
    // it.
    return "GET " + path + " HTTP/1.0|" + host + ":" + std::to_string(server_->Port(listener)) + "|" + transport +
           "|accept,user-agent";
  }

  static std::string Fetched(const std::string& body) {
    // The expected Outcome for a 200 text/plain answer with no error. The body's own length gives
    // the byte count.
    return "200 [text/plain] " + std::to_string(body.size()) + " bytes, error 0";
  }

  // Runs one GET and returns the recorder's view of it.
  std::unique_ptr<ClientRecorder> Fetch(const std::string& url) {
    // The recorder is attached before GetASync so that no event of the request is missed.
    auto recorder = std::make_unique<ClientRecorder>(cli);
    cli.URL = url;
    cli.GetASync();
    EXPECT_TRUE(recorder->WaitDone()) << url;
    return recorder;
  }

  static std::unique_ptr<TlsTestServer> server_;
  // Member initialisers run per test, after SetUpTestSuite, so server_ already exists when its
  // authority file is read.
  ScopedTrust trust{server_->AuthorityFile()};
  THttpCli cli;
};

std::unique_ptr<TlsTestServer> HttpsClientTest::server_;

TEST_F(HttpsClientTest, GoodCertificateGivesTheSameEventsAsPlainHttp) {
  const auto plain = Fetch(Url("http", "plain", "/feed.xml"));
  const auto secure = Fetch(Url("https", "good", "/feed.xml"));
  const std::string echo = Echo("/feed.xml", "good", "tls:localhost");
  EXPECT_EQ(secure->Outcome(), Fetched(echo)) << secure->body;
  EXPECT_EQ(secure->body, echo);
  // Identical event sequences show that TLS adds no events of its own to a successful request.
  EXPECT_EQ(secure->events, plain->events);
  // With no redirect, Location stays the requested URL.
  EXPECT_EQ(cli.Location(), Url("https", "good", "/feed.xml"));
}

TEST_F(HttpsClientTest, LongBodyArrivesWholeInBlocks) {
  const auto recorder = Fetch(Url("https", "good", "/big?n=300000"));
  EXPECT_EQ(recorder->Outcome(), "200 [text/plain] 300000 bytes, error 0");
  EXPECT_EQ(cli.RcvdCount(), 300000);
  const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  std::string expected;
  while (expected.size() < 300000) expected += pattern;
  expected.resize(300000);
  // EXPECT_TRUE instead of EXPECT_EQ keeps the 300000-byte strings out of the failure message.
  EXPECT_TRUE(recorder->body == expected) << "the body differs from the server's pattern";
  EXPECT_TRUE(recorder->blocksNulTerminated);
}

TEST_F(HttpsClientTest, FailedCheckEndsTheRequestWithTheCheckAndTheHostOnly) {
  struct Case {
    std::string url;
    int error;
    std::string reason;
  } cases[] = {
      {Url("https", "expired", "/feed.xml"), tlserrCertDate,
       "Certificate date check failed for host 'localhost': certificate has expired"},
      {Url("https", "wronghost", "/feed.xml"), tlserrCertHost,
       "Certificate host name check failed for host 'localhost': hostname mismatch"},
      {Url("https", "untrusted", "/feed.xml"), tlserrUntrustedChain,
       "Certificate chain check failed for host 'localhost': unable to get local issuer certificate"},
      {Url("https", "abort", "/feed.xml"), tlserrHandshake,
       "TLS handshake failed for host 'localhost': the server closed the connection during the handshake"},
  };
  // Each failing check must end the request like a failed connect. The status is 404, the reason
  // names the check and the host, and no header or body arrives.
  for (const auto& c : cases) {
    const auto recorder = Fetch(c.url);
    EXPECT_EQ(recorder->events, EndedBeforeConnecting(c.error)) << c.url;
    EXPECT_EQ(cli.StatusCode(), 404) << c.url;
    EXPECT_EQ(cli.ReasonPhrase(), c.reason) << c.url;
    EXPECT_TRUE(recorder->body.empty()) << c.url;
    EXPECT_TRUE(cli.RcvdHeader().empty()) << c.url;
  }
}

TEST_F(HttpsClientTest, AbortDuringTheHandshakeEndsTheRequestAsAbortedOnly) {
  ClientRecorder recorder(cli);
  cli.URL = Url("https", "stall", "/feed.xml");
  cli.GetASync();
  // Waits until the lookup is done and TCP is connected, so Abort lands while the stall listener
  // holds the handshake open.
  ASSERT_TRUE(PumpUntil([&] { return cli.State() == httpDnsLookupDone && cli.CtrlSocket().State() == wsConnected; }));
  cli.Abort();
  EXPECT_TRUE(recorder.WaitDone());
  // Unlike a failed check, this sequence includes state7 and ends with done(1,3).
  EXPECT_EQ(recorder.events, "state1 state3 state4 state7 state0 done(1,3) ");
  EXPECT_EQ(cli.ReasonPhrase(), "Connection aborted on request");
  // Nothing of the dropped connection arrives later.
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(recorder.doneCount, 1);
}

TEST_F(HttpsClientTest, RedirectsGoFromHttpToHttpsAndBack) {
  const std::string back = Url("http", "plain", "/final.xml", "127.0.0.1");
  const std::string secure = Url("https", "good", "/redirect?to=" + back);
  const auto recorder = Fetch(Url("http", "plain", "/redirect?to=" + secure, "127.0.0.1"));
  EXPECT_EQ(recorder->body, Echo("/final.xml", "plain", "plain", "127.0.0.1"));
  // A location event must appear for each of the two hops.
  EXPECT_NE(recorder->events.find("location(" + secure + ") "), std::string::npos) << recorder->events;
  EXPECT_NE(recorder->events.find("location(" + back + ") "), std::string::npos) << recorder->events;
  EXPECT_EQ(cli.Location(), back);
  EXPECT_EQ(recorder->lastError, 0);
}

TEST_F(HttpsClientTest, ThroughTinyproxyTheTunnelCarriesTlsAndKeepsProxyCredentialsFromTheServer) {
  Tinyproxy proxy("feeduser", "feedpass");
  cli.Proxy = "127.0.0.1";
  cli.ProxyPort = std::to_string(proxy.Port());
  cli.ProxyUsername = "feeduser";
  // The wrong password comes first: tinyproxy refuses the tunnel and the request ends before
  // connecting, with tlserrProxyTunnel.
  cli.ProxyPassword = "wrong";
  auto recorder = Fetch(Url("https", "good", "/feed.xml"));
  EXPECT_EQ(recorder->events, EndedBeforeConnecting(tlserrProxyTunnel));
  // tinyproxy refuses a tunnel without credentials with 401, other proxies with 407.
  EXPECT_EQ(cli.ReasonPhrase().rfind("Proxy tunnel failed for host 'localhost': the proxy answered \"HTTP/1.0 40", 0),
            0u)
      << cli.ReasonPhrase();

  cli.ProxyPassword = "feedpass";
  recorder = Fetch(Url("https", "good", "/feed.xml"));
  const std::string echo = Echo("/feed.xml", "good", "tls:localhost");
  EXPECT_EQ(recorder->Outcome(), Fetched(echo)) << cli.ReasonPhrase();
  // Origin-form path, TLS with SNI inside the tunnel, no Proxy-Authorization for the server.
  EXPECT_EQ(recorder->body, echo);

  // A certificate failure inside a working tunnel is still reported as the date check, not as a
  // tunnel error.
  recorder = Fetch(Url("https", "expired", "/feed.xml"));
  EXPECT_EQ(recorder->events, EndedBeforeConnecting(tlserrCertDate));
}

TEST_F(HttpsClientTest, ThroughMicrosocksTlsRunsOverTheSocksConnection) {
  Microsocks socks;
  cli.SetSocksServer("127.0.0.1");
  cli.SetSocksPort(std::to_string(socks.Port()));
  auto recorder = Fetch(Url("https", "good", "/feed.xml"));
  const std::string echo = Echo("/feed.xml", "good", "tls:localhost");
  EXPECT_EQ(recorder->Outcome(), Fetched(echo)) << cli.ReasonPhrase();
  EXPECT_EQ(recorder->body, echo);

  recorder = Fetch(Url("https", "wronghost", "/feed.xml"));
  // The host name check still applies to the URL's host when the connection goes through SOCKS.
  EXPECT_EQ(recorder->events, EndedBeforeConnecting(tlserrCertHost));
}

}  // namespace
}  // namespace wendrel::net
