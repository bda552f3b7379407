#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wendrel::net {

class TWSocket;

// The byte stream under the HTTP client, laid over its control socket. Plain TCP carries "http";
// an encrypting transport slots in here for "https" without the client changing.
class HttpTransport {
 public:
  struct Events {
    std::function<void(int error)> SessionConnected;  // the stream is ready for the request
    std::function<void()> DataAvailable;
    std::function<void(int error)> DataSent;           // everything queued has gone out
    std::function<void(int error)> SessionClosed;
  };

  virtual ~HttpTransport() = default;
  // Opens the stream to addr:port (through the socket's SOCKS server when it has one).
  virtual void Connect(const std::string& addr, const std::string& port, const std::string& localAddr) = 0;
  virtual int Send(const void* data, int len) = 0;
  // Bytes of the stream; 0 or less when none are there now.
  virtual int Receive(void* buffer, int len) = 0;
  // Ends the stream gracefully; SessionClosed follows.
  virtual void Close() = 0;
  // Drops the stream at once without any further event.
  virtual void Drop() = 0;
};

// True when a transport can fetch documents of this scheme ("" counts as "http").
bool HttpTransportAvailable(std::string_view scheme);
// The transport for a scheme, over the given control socket; it takes the socket's events.
std::unique_ptr<HttpTransport> CreateHttpTransport(std::string_view scheme, TWSocket& socket,
                                                   HttpTransport::Events events);

}  // namespace wendrel::net
