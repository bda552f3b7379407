#pragma once

#include <memory>
#include <string>

#include "net/http_transport_detail.h"
#include "net/tls_engine_detail.h"

namespace wendrel::net {

// "https": TLS over the control socket, whose connection may be direct, through its SOCKS server,
// or a tunnel that an HTTP proxy opens on CONNECT. The client sees SessionConnected only once
// the handshake and both certificate checks have passed; a failure there reports a tlserr*
// number (ErrorText names the check and the host) and nothing of the server's reaches it.
class TlsTransport final : public HttpTransport {
 public:
  TlsTransport(TWSocket& socket, Events events);
  ~TlsTransport() override;

  void SetOrigin(const HttpTransportOrigin& origin) override;
  void Connect(const std::string& addr, const std::string& port, const std::string& localAddr) override;
  int Send(const void* data, int len) override;
  int Receive(void* buffer, int len) override;
  void Close() override;
  void Drop() override;
  std::string ErrorText() const override { return errorText_; }

 private:
  enum class Phase { Connecting, Tunnel, Handshake, Open, Done };

  void SocketConnected(int error);
  void SocketDataAvailable();
  void SocketDataSent(int error);
  void SocketClosed(int error);
  void OpenTunnel();
  void ReadTunnelAnswer(const char* data, std::size_t len);
  void StartHandshake(const char* early, std::size_t len);
  void ContinueHandshake();
  void DeliverReceived();
  void EndStream(int error);
  void Flush();
  // Ends the connection before it was ever reported connected.
  void FailConnect(int error, std::string text);
  void Detach();

  TWSocket& socket_;
  Events events_;
  HttpTransportOrigin origin_;
  std::unique_ptr<TlsEngine> engine_;
  Phase phase_ = Phase::Connecting;
  std::string tunnelAnswer_;
  std::string received_;  // decrypted bytes the client has not taken yet
  int closeError_ = 0;    // the error the socket closed with
  bool closing_ = false;  // the client asked to close
  std::string errorText_;
};

}  // namespace wendrel::net
