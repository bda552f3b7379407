#pragma once

#include <cstddef>
#include <memory>
#include <string>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;
using BIO = struct bio_st;

namespace wendrel::net {

// The client side of one TLS connection without a socket of its own: ciphertext from the peer is
// put in, ciphertext for the peer is taken out, so any byte stream (a socket, a SOCKS connection,
// a proxy tunnel) on any loop can carry it. The peer's certificate chain is verified against the
// trusted store (see TlsClientContext) and its names against the host; neither check can be
// turned off. A failed check ends the connection with a tlserr* number and a text naming the
// check and the host.
class TlsEngine {
 public:
  enum class Status { Handshaking, Established, Closed, Failed };

  // host: the name or IP address the connection is for; a name is also sent as SNI.
  explicit TlsEngine(std::string host);
  ~TlsEngine();
  TlsEngine(const TlsEngine&) = delete;
  TlsEngine& operator=(const TlsEngine&) = delete;

  // Starts or continues the handshake with what has been received; the first call produces the
  // client's greeting. Send what TakeToSend holds after every call.
  Status Handshake();
  // Ciphertext received from the peer.
  void PutReceived(const char* data, std::size_t len);
  // The peer's byte stream ended: a failure during the handshake, the end of the data after it.
  void PutEndOfStream();
  // Ciphertext waiting for the peer; taking it empties the queue.
  std::string TakeToSend();
  bool HasToSend() const;

  // Application data for the peer, encrypted into the send queue. False unless established.
  bool Write(const char* data, std::size_t len);
  // Decrypted application data: the count read (> 0), or 0 when none is there now; the status
  // tells whether more can come.
  int Read(char* buffer, int len);
  // Queues the TLS goodbye (close_notify) for the peer.
  void Shutdown();

  Status State() const { return status_; }
  const std::string& Host() const { return host_; }
  // A tlserr* number once the status is Failed, else 0; with a text for the user.
  int Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  struct SslFree {
    void operator()(SSL* ssl) const;
  };

  void CheckHost();
  void FailHandshake();
  void Fail(int error, const std::string& detail);

  std::string host_;
  std::shared_ptr<SSL_CTX> context_;
  std::unique_ptr<SSL, SslFree> ssl_;
  BIO* received_ = nullptr;  // owned by ssl_
  BIO* toSend_ = nullptr;    // owned by ssl_
  bool endOfStream_ = false;
  Status status_ = Status::Handshaking;
  int error_ = 0;
  std::string errorText_;
};

}  // namespace wendrel::net
