/*
 * Chooses the byte stream for a scheme, and gives plain TCP as a thin pass-through over the
 * control socket. PlainTransport installs its handlers on the socket when it is built. Each
 * handler forwards a socket event to the matching Events callback and passes on only the error
 * code. Drop removes the handlers again.
 */
#include "net/http_transport_detail.h"

#include "net/tls_transport_detail.h"
#include "net/wsocket.h"

namespace wendrel::net {

namespace {

// Plain TCP: the control socket's own events and calls, passed through.
class PlainTransport final : public HttpTransport {
 public:
  PlainTransport(TWSocket& socket, Events events) : socket_(socket), events_(std::move(events)) {
    // The handlers capture this, so they stay bound to this transport until Detach clears them.
    socket_.OnSessionConnected = [this](TCustomWSocket&, Word error) { events_.SessionConnected(error); };
    socket_.OnDataAvailable = [this](TCustomWSocket&, Word) { events_.DataAvailable(); };
    socket_.OnDataSent = [this](TCustomWSocket&, Word error) { events_.DataSent(error); };
    socket_.OnSessionClosed = [this](TCustomWSocket&, Word error) { events_.SessionClosed(error); };
  }

  void Connect(const std::string& addr, const std::string& port, const std::string& localAddr) override {
    socket_.SetAddr(addr);
    socket_.SetPort(port);
    socket_.SetLocalAddr(localAddr);
    socket_.Connect();
  }

  int Send(const void* data, int len) override { return socket_.Send(data, len); }
  int Receive(void* buffer, int len) override { return socket_.Receive(buffer, len); }
  void Close() override { socket_.Close(); }

  void Drop() override {
    // Handlers are cleared before Abort so that the abort reaches no Events callback.
    Detach();
    if (socket_.State() != wsClosed) socket_.Abort();
  }

 private:
  void Detach() {
    socket_.OnSessionConnected = nullptr;
    socket_.OnDataAvailable = nullptr;
    socket_.OnDataSent = nullptr;
    socket_.OnSessionClosed = nullptr;
  }

  TWSocket& socket_;
  Events events_;
};

}  // namespace

bool HttpTransportAvailable(std::string_view scheme) { return scheme.empty() || scheme == "http" || scheme == "https"; }

std::unique_ptr<HttpTransport> CreateHttpTransport(std::string_view scheme, TWSocket& socket,
                                                   HttpTransport::Events events) {
  // Only "https" gets TlsTransport; every other scheme, "" included, gets plain TCP.
  if (scheme == "https") return std::make_unique<TlsTransport>(socket, std::move(events));
  return std::make_unique<PlainTransport>(socket, std::move(events));
}

}  // namespace wendrel::net
