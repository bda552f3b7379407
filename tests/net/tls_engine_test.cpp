/*
 * Runs TlsEngine against the local HTTPS test server over a plain blocking socket.
 * BlockingTlsClient moves bytes between the socket and the engine: it hands received bytes in with
 * PutReceived and sends whatever TakeToSend returns. Handshake loops until the engine leaves
 * Handshaking, and Exchange writes one request and then reads until the stream ends. One
 * TlsTestServer is shared by all of the fixture's tests, and ScopedTrust points SSL_CERT_FILE or
 * SSL_CERT_DIR at the test authority, or at a missing file, for each test.
 */
#include "net/tls_engine_detail.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "net/tls_errors_detail.h"
#include "tests/net/tls_test_server.h"

namespace wendrel::net {
namespace {

using testpeers::ScopedTrust;
using testpeers::TlsTestServer;
using Status = TlsEngine::Status;

// Applied to each recv as SO_RCVTIMEO, so a server that never answers ends the wait with a test
// failure instead of hanging the test.
constexpr int kReceiveTimeoutSeconds = 30;

// One connection to a loopback port through a plain blocking socket, the engine in between.
class BlockingTlsClient {
 public:
  BlockingTlsClient(int port, const std::string& host) : engine_(host) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{kReceiveTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect only adds a test failure. The constructor goes on and keeps the descriptor.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "connect " << port;
  }
  ~BlockingTlsClient() { close(fd_); }

  // Each round runs the engine, sends what it produced, and reads more only while the engine is
  // still Handshaking. After the stream ends, Receive returns true once more, so the engine gets
  // one more Handshake call with the end of stream. The call after that returns false.
  Status Handshake() {
    for (;;) {
      const Status status = engine_.Handshake();
      Flush();
      if (status != Status::Handshaking || !Receive()) return status;
    }
  }

  // Sends a request and collects the decrypted answer until the end of the stream.
  std::string Exchange(const std::string& request) {
    std::string answer;
    if (!engine_.Write(request.data(), request.size())) return answer;
    Flush();
    char buffer[4096];
    for (;;) {
      // Drains everything the engine has decrypted before reading from the socket again. A Read
      // that returns 0 ends the inner loop.
      while (const int count = engine_.Read(buffer, sizeof buffer))
        answer.append(buffer, static_cast<std::size_t>(count));
      // Reading stops once the engine leaves Established, for example Closed after the server's
      // close, or once the stream has ended.
      if (engine_.State() != Status::Established || !Receive()) break;
    }
    return answer;
  }

  TlsEngine& Engine() { return engine_; }

 private:
  void Flush() {
    const std::string bytes = engine_.TakeToSend();
    // MSG_NOSIGNAL stops a write to a peer that has closed from raising SIGPIPE in the test
    // process.
    if (!bytes.empty()) send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // False once the stream has ended (or timed out, which the test then reports).
  bool Receive() {
    if (ended_) return false;
    char buffer[16384];
    const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
    if (count > 0) {
      engine_.PutReceived(buffer, static_cast<std::size_t>(count));
      return true;
    }
    // A negative count comes from the receive timeout or another recv error. Both cases are passed
    // to the engine as end of stream.
    if (count < 0) ADD_FAILURE() << "no answer within " << kReceiveTimeoutSeconds << " s";
    engine_.PutEndOfStream();
    ended_ = true;
    // Returns true this one time so that the caller runs the engine again with the end of stream.
    // The next call returns false through ended_.
    return true;
  }

  TlsEngine engine_;
  int fd_ = -1;
  bool ended_ = false;
};

class TlsEngineTest : public ::testing::Test {
 protected:
  // The server is started once before the first test of the suite and stopped after the last, so
  // every test uses the same listeners and the same authority.
  static void SetUpTestSuite() { server_ = std::make_unique<TlsTestServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  static std::unique_ptr<TlsTestServer> server_;
};

std::unique_ptr<TlsTestServer> TlsEngineTest::server_;

TEST_F(TlsEngineTest, GoodCertificateCarriesTheRequestBothWays) {
  ScopedTrust trust(server_->AuthorityFile());
  struct Case {
    std::string host;
    std::string expectedAnswerEnd;  // the server names what it received, and the SNI
  } cases[] = {
      {"localhost", "GET /feed.xml HTTP/1.0|localhost|tls:localhost|"},
      {"127.0.0.1", "GET /feed.xml HTTP/1.0|localhost|tls:|"},  // no SNI for an address
  };
  // Each case opens its own connection to the "good" listener. The host sets both the SNI and the
  // name that the certificate is checked against.
  for (const auto& c : cases) {
    BlockingTlsClient client(server_->Port("good"), c.host);
    ASSERT_EQ(client.Handshake(), Status::Established) << c.host << ": " << client.Engine().ErrorText();
    const std::string answer = client.Exchange("GET /feed.xml HTTP/1.0\r\nHost: localhost\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << c.host << ": " << answer;
    EXPECT_TRUE(answer.ends_with(c.expectedAnswerEnd))
        << c.host << ": expected the end " << c.expectedAnswerEnd << "\nactual: " << answer;
    // Once the server ends the stream, the engine is Closed with error 0, so a clean close doesn't
    // count as a failure.
    EXPECT_EQ(client.Engine().State(), Status::Closed) << c.host;
    EXPECT_EQ(client.Engine().Error(), 0) << c.host;
  }
}

TEST_F(TlsEngineTest, AnswerLargerThanManyRecordsArrivesWhole) {
  ScopedTrust trust(server_->AuthorityFile());
  BlockingTlsClient client(server_->Port("good"), "localhost");
  ASSERT_EQ(client.Handshake(), Status::Established) << client.Engine().ErrorText();
  const std::string answer = client.Exchange("GET /big?n=300000 HTTP/1.0\r\n\r\n");
  const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
  // The body must be exactly 300000 bytes, far more than one TLS record of at most 16384 bytes can
  // carry, so Exchange has to put many records back together.
  ASSERT_EQ(answer.size(), header.size() + 300000);
  EXPECT_EQ(answer.substr(header.size(), 10), "0123456789");
  // The body repeats a 37-character line. The last byte is at 299999 % 37 = 3 within that line,
  // which is '3'.
  EXPECT_EQ(answer.back(), "0123456789abcdefghijklmnopqrstuvwxyz\n"[(300000 - 1) % 37]);
}

TEST_F(TlsEngineTest, FailedCheckNamesTheCheckAndTheHost) {
  ScopedTrust trust(server_->AuthorityFile());
  struct Case {
    const char* listener;
    const char* host;
    int error;
    const char* text;
  } cases[] = {
      {"expired", "localhost", tlserrCertDate,
       "Certificate date check failed for host 'localhost': certificate has expired"},
      {"wronghost", "localhost", tlserrCertHost,
       "Certificate host name check failed for host 'localhost': hostname mismatch"},
      {"good", "127.0.0.2", tlserrCertHost,
       "Certificate host name check failed for host '127.0.0.2': IP address mismatch"},
      {"untrusted", "localhost", tlserrUntrustedChain,
       "Certificate chain check failed for host 'localhost': unable to get local issuer certificate"},
      {"abort", "localhost", tlserrHandshake,
       "TLS handshake failed for host 'localhost': the server closed the connection during the handshake"},
  };
  for (const auto& c : cases) {
    BlockingTlsClient client(server_->Port(c.listener), c.host);
    EXPECT_EQ(client.Handshake(), Status::Failed) << c.listener;
    EXPECT_EQ(client.Engine().Error(), c.error) << c.listener;
    EXPECT_EQ(client.Engine().ErrorText(), c.text) << c.listener;
    // After a failed handshake the engine refuses to write application data.
    EXPECT_FALSE(client.Engine().Write("GET / HTTP/1.0\r\n\r\n", 18)) << c.listener;
  }
}

TEST_F(TlsEngineTest, AuthorityInTheFolderNamedBySslCertDirIsTrusted) {
  // SSL_CERT_FILE names a missing file, so only the folder named by SSL_CERT_DIR can supply the
  // test authority.
  ScopedTrust noFile("/nonexistent/ca.pem");
  ScopedTrust folder(server_->AuthorityFolder(), "SSL_CERT_DIR");
  BlockingTlsClient client(server_->Port("good"), "localhost");
  EXPECT_EQ(client.Handshake(), Status::Established) << client.Engine().ErrorText();
}

TEST_F(TlsEngineTest, AuthorityOutsideTheTrustedStoreIsRefused) {
  // Without SSL_CERT_FILE naming the test authority only the system's store is trusted.
  ScopedTrust trust("/nonexistent/ca.pem");
  BlockingTlsClient client(server_->Port("good"), "localhost");
  EXPECT_EQ(client.Handshake(), Status::Failed);
  EXPECT_EQ(client.Engine().Error(), tlserrUntrustedChain) << client.Engine().ErrorText();
}

TEST(TlsEngineHostTest, EmptyHostFailsBeforeAnyByteIsSent) {
  // An empty host is refused inside Handshake itself, so no ClientHello is queued and HasToSend
  // stays false.
  TlsEngine engine("");
  EXPECT_EQ(engine.Handshake(), Status::Failed);
  EXPECT_EQ(engine.Error(), tlserrCertHost);
  EXPECT_EQ(engine.ErrorText(),
            "Certificate host name check failed for host '': no host name to check the certificate against");
  EXPECT_FALSE(engine.HasToSend());
}

}  // namespace
}  // namespace wendrel::net
