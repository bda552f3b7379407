#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http_response_reader_detail.h"
#include "net/http_transport_detail.h"
#include "net/socks_handshake_detail.h"
#include "platform/message_loop.h"

namespace wendrel::net {

class TWSocket;

enum THttpState : std::uint8_t {
  httpReady = 0,
  httpNotConnected = 1,
  httpConnected = 2,
  httpDnsLookup = 3,
  httpDnsLookupDone = 4,
  httpWaitingHeader = 5,
  httpWaitingBody = 6,
  httpAborting = 7,
};

enum THttpRequest { httpNone = 0, httpGET = 1, httpPOST = 2, httpHEAD = 3 };

// Request-done and exception codes; any other non-zero request-done error is a WinSock error.
inline constexpr int httperrNone = 0;
inline constexpr int httperrBusy = 1;
inline constexpr int httperrNoData = 2;
inline constexpr int httperrAborted = 3;
inline constexpr int httperrOverflow = 4;
// A header value or host holds a control byte that would break the request text.
inline constexpr int httperrInvalidHeader = 5;
// A host name without a usable ASCII form, or a port that is no number (ReasonPhrase names the host).
inline constexpr int httperrHostName = 6;
// The redirections went on past kMaxRedirects.
inline constexpr int httperrTooManyRedirects = 7;
// The address names an IPv6 host, which the IPv4 socket layer cannot reach.
inline constexpr int httperrIPv6Address = 8;

class EHttpException : public std::runtime_error {
 public:
  EHttpException(const std::string& message, int errorCode) : std::runtime_error(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

// Non-blocking HTTP/1.0 client: one request per connection, the body ends when the server closes.
// Every event arrives from the message loop of the thread that created the client; the change to
// httpReady and then OnRequestDone come as separate messages after the event that ended a request.
class THttpCli final : private HttpResponseReader::Sink {
 public:
  // Longest chain of redirections followed for one request.
  static constexpr int kMaxRedirects = 20;

  using TNotifyEvent = std::function<void(THttpCli& Sender)>;
  using TOnCommand = std::function<void(THttpCli& Sender, std::string& S)>;
  using TDocDataEvent = std::function<void(THttpCli& Sender, const char* Buffer, int Len)>;
  using TCookieRcvdEvent = std::function<void(THttpCli& Sender, const std::string& Data, bool& Accept)>;
  using THttpRequestDone = std::function<void(THttpCli& Sender, THttpRequest RqType, int Error)>;
  using TBeforeHeaderSendEvent =
      std::function<void(THttpCli& Sender, const std::string& Method, std::vector<std::string>& Headers)>;
  using TSocksConnectedEvent = std::function<void(THttpCli& Sender, int Error)>;
  using TSocksErrorEvent = std::function<void(THttpCli& Sender, int Error, const std::string& Msg)>;

  explicit THttpCli(platform::MessageLoop& loop = platform::MessageLoop::current());
  ~THttpCli();
  THttpCli(const THttpCli&) = delete;
  THttpCli& operator=(const THttpCli&) = delete;

  // Published settings.
  std::string URL;
  std::string LocalAddr = "0.0.0.0";
  std::string Proxy;
  std::string ProxyPort = "80";
  std::string Sender;
  std::string Agent = "Mozilla/3.0 (compatible)";
  std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  std::string AcceptLanguage;
  std::string Reference;
  std::string Username;
  std::string Password;
  std::string ProxyUsername;
  std::string ProxyPassword;
  bool NoCache = false;
  std::chrono::sys_seconds ModifiedSince{};  // the epoch means none
  std::string Cookie;
  std::string ContentTypePost = "application/x-www-form-urlencoded";
  std::ostream* RcvdStream = nullptr;  // caller-owned; each body block is written to it
  std::istream* SendStream = nullptr;  // caller-owned body of a POST, sent from its position on
  bool MultiThreaded = false;

  // Makes the byte stream of each connection over the control socket; the default carries
  // "http" over plain TCP. Encrypted transports plug in here; tests feed the client from memory.
  using TTransportFactory = std::function<std::unique_ptr<HttpTransport>(std::string_view scheme, TWSocket& socket,
                                                                         HttpTransport::Events events)>;
  TTransportFactory CreateTransport = CreateHttpTransport;

  // The byte range asked for by the next request ("Range: bytes=begin-end"); filled from a
  // "content-range" answer field, which is never sent again by a later request.
  const std::string& ContentRangeBegin() const { return contentRangeBegin_; }
  const std::string& ContentRangeEnd() const { return contentRangeEnd_; }
  void SetContentRangeBegin(const std::string& value);
  void SetContentRangeEnd(const std::string& value);

  // SOCKS settings, kept by the control socket.
  std::string SocksServer() const;
  void SetSocksServer(const std::string& value);
  std::string SocksLevel() const;
  void SetSocksLevel(const std::string& value);
  std::string SocksPort() const;
  void SetSocksPort(const std::string& value);
  std::string SocksUsercode() const;
  void SetSocksUsercode(const std::string& value);
  std::string SocksPassword() const;
  void SetSocksPassword(const std::string& value);
  TSocksAuthentication SocksAuthentication() const;
  void SetSocksAuthentication(TSocksAuthentication value);

  // Events.
  TNotifyEvent OnSessionConnected;
  TNotifyEvent OnHeaderData;
  TOnCommand OnCommand;
  TNotifyEvent OnHeaderBegin;
  TNotifyEvent OnHeaderEnd;
  TNotifyEvent OnRequestHeaderBegin;
  TNotifyEvent OnRequestHeaderEnd;
  TNotifyEvent OnDocBegin;
  TDocDataEvent OnDocData;  // Buffer[Len] is always a NUL byte
  TNotifyEvent OnDocEnd;
  TNotifyEvent OnSendBegin;
  TDocDataEvent OnSendData;
  TNotifyEvent OnSendEnd;
  TNotifyEvent OnStateChange;
  THttpRequestDone OnRequestDone;
  TNotifyEvent OnLocationChange;
  TCookieRcvdEvent OnCookie;
  TSocksConnectedEvent OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TNotifyEvent OnSocketError;
  TBeforeHeaderSendEvent OnBeforeHeaderSend;

  // Starting requests. The asynchronous calls return at once; the synchronous ones pump the
  // message loop until the request is done (OnRequestDone included). A request that cannot start
  // raises EHttpException and leaves the client as it was.
  void GetASync() { DoRequestAsync(httpGET); }
  void PostASync() { DoRequestAsync(httpPOST); }
  void HeadASync() { DoRequestAsync(httpHEAD); }
  void Get() { DoRequestSync(httpGET); }
  void Post() { DoRequestSync(httpPOST); }
  void Head() { DoRequestSync(httpHEAD); }
  void DoRequestAsync(THttpRequest Rq);
  void DoRequestSync(THttpRequest Rq);
  // Ends the running request: OnRequestDone follows with httperrAborted.
  void Abort();

  // Run-time state.
  THttpState State() const { return state_; }
  THttpRequest RequestType() const { return requestType_; }
  int StatusCode() const { return statusCode_; }
  const std::string& ReasonPhrase() const { return reasonPhrase_; }
  long long ContentLength() const { return contentLength_; }
  const std::string& ContentType() const { return contentType_; }
  const std::string& DocName() const { return docName_; }
  const std::string& Location() const { return location_; }
  long long RcvdCount() const { return rcvdCount_; }
  long long SentCount() const { return sentCount_; }
  const std::vector<std::string>& RcvdHeader() const { return rcvdHeader_; }
  const std::vector<std::string>& AuthorizationRequest() const { return authorizationRequest_; }
  const std::string& AcceptRanges() const { return acceptRanges_; }
  // The redirections followed by the running or last request.
  int RedirectCount() const { return redirects_; }
  // The host connected to and the host named in the request, both in their ASCII form.
  const std::string& Hostname() const { return hostname_; }
  const std::string& TargetHost() const { return targetHost_; }
  const std::string& Path() const { return path_; }
  bool Connected() const { return connected_; }
  TWSocket& CtrlSocket() { return *ctrlSocket_; }

 private:
  // Where one request goes, from its URL.
  struct Target {
    std::string proto;
    std::string host;
    std::string port;  // as written in the URL, empty when none
    std::string path;  // origin path with its query
    std::string user;
    std::string pass;
  };

  // What an answer's "location" field asks for.
  enum class Redirection { None, Follow, TooMany };

  // Why a request cannot go to its host; no error when it can.
  struct HostFault {
    int error = 0;
    std::string reason;
  };

  void HeaderLine(std::string_view line, std::string_view lineEnd) override;
  void BodyBlock(const char* data, std::size_t len) override;

  static Target ParseTarget(const std::string& url, const std::string& basePath);
  // Puts the host into its ASCII form, the form it is looked up and named in, and checks that the
  // port, when there is one, is a number: the one check of every address the client reaches or names.
  static HostFault CheckAuthority(Target& target);
  // The server's port: the URL's, else the scheme's default.
  static std::string OriginPort(const Target& target);
  // "https" through an HTTP proxy goes through a tunnel that the proxy opens.
  bool Tunnelled() const;
  void WndProc(unsigned msg, std::uintptr_t wparam);
  void PostToSelf(unsigned msg);
  void CheckRequestText(const Target& target) const;
  void AimAt(const Target& target);
  void Login();
  void DnsLookupDone(int error);
  void SocketSessionConnected(int error);
  void SocketDataAvailable();
  void SocketDataSent(int error);
  void SocketSessionClosed(int error);
  void LocationSessionClosed();
  void SendRequest(const std::string& method);
  void SendCommand(std::string line, std::string& request);
  void HeaderEnd();
  Redirection FollowLocation();
  void Fail(int error, std::string reason);
  void StateChange(THttpState newState);
  void SetReady();
  void DropConnection();
  void ClearRequestState();
  // The request that began as serial has ended or given way to another (a handler may do either).
  bool Superseded(std::uint64_t serial) const { return serial != serial_ || ended_; }

  platform::MessageLoop& loop_;
  platform::WindowId window_ = platform::kNoWindow;
  std::unique_ptr<TWSocket> ctrlSocket_;
  std::unique_ptr<HttpTransport> transport_;
  // Transports of dropped connections, freed from the client's own messages (a transport may be
  // dropped inside one of its own events).
  std::vector<std::unique_ptr<HttpTransport>> retired_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  HttpResponseReader reader_{*this};

  THttpState state_ = httpReady;
  THttpRequest requestType_ = httpNone;
  // Counts requests, so that a message posted for one never acts on a later one.
  std::uint64_t serial_ = 0;
  std::uint64_t doneSerial_ = 0;  // the last request whose OnRequestDone has been called
  bool ended_ = true;             // the running request has reached its end (ready is on its way)
  int statusCode_ = 0;
  std::string reasonPhrase_;
  long long contentLength_ = -1;
  std::string contentType_;
  std::string docName_;
  std::string location_;
  std::string locationValue_;  // the answer's "location" field, resolved at the header's end
  long long rcvdCount_ = 0;
  long long sentCount_ = 0;
  std::vector<std::string> rcvdHeader_;
  std::vector<std::string> authorizationRequest_;
  std::string acceptRanges_;
  std::string contentRangeBegin_;
  std::string contentRangeEnd_;
  bool rangeFromAnswer_ = false;
  std::string hostname_;
  std::string connectPort_;
  std::string targetHost_;
  std::string path_;
  Target target_;
  Target nextTarget_;           // where an accepted redirection goes
  HostFault hostFault_;         // why the current target cannot be reached, found before its look-up
  HttpTransportOrigin origin_;  // the server the transport of the current target is for
  std::string socksErrorText_;  // the SOCKS server's reason for refusing the current connection
  std::string requestUser_;
  std::string requestPass_;
  int redirects_ = 0;
  bool connected_ = false;
  bool headerInProgress_ = false;
  bool closeAfterBuffered_ = false;
  bool allowedToSend_ = false;
  bool docBegun_ = false;
  int requestDoneError_ = 0;
  int headerLines_ = 0;
};

}  // namespace wendrel::net
