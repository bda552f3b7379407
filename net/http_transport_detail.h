#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::net {

class TWSocket;

// Where a stream goes beyond the address it connects to.
struct HttpTransportOrigin {
  std::string host;  // the server's host as the URL names it
  std::string port;  // the server's port
  // The connection goes to an HTTP proxy; a secure stream asks it for a tunnel (CONNECT) first,
  // with these extra header lines (Proxy-Authorization, User-Agent).
  bool viaProxy = false;
  std::vector<std::string> proxyHeader;
};

// The byte stream under the HTTP client, laid over its control socket. Plain TCP carries "http";
// an encrypting transport slots in here for "https" without the client changing.
class HttpTransport {
 public:
  struct Events {
    std::function<void(int error)> SessionConnected;  // the stream is ready for the request
    std::function<void()> DataAvailable;
    std::function<void(int error)> DataSent;  // everything queued has gone out
    std::function<void(int error)> SessionClosed;
  };

  virtual ~HttpTransport() = default;
  // Names the server before Connect (a secure stream checks its certificate against the host).
  virtual void SetOrigin(const HttpTransportOrigin&) {}
  // Opens the stream to addr:port (through the socket's SOCKS server when it has one).
  virtual void Connect(const std::string& addr, const std::string& port, const std::string& localAddr) = 0;
  virtual int Send(const void* data, int len) = 0;
  // Bytes of the stream; 0 or less when none are there now.
  virtual int Receive(void* buffer, int len) = 0;
  // Ends the stream gracefully; SessionClosed follows.
  virtual void Close() = 0;
  // Drops the stream at once without any further event.
  virtual void Drop() = 0;
  // The text of a failure the transport reported with an error of its own; empty otherwise.
  virtual std::string ErrorText() const { return {}; }
};

// True when a transport can fetch documents of this scheme ("" counts as "http").
bool HttpTransportAvailable(std::string_view scheme);
// The transport for a scheme, over the given control socket; it takes the socket's events.
std::unique_ptr<HttpTransport> CreateHttpTransport(std::string_view scheme, TWSocket& socket,
                                                   HttpTransport::Events events);

}  // namespace wendrel::net
