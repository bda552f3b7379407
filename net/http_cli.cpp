/*
 * Runs one HTTP request as a chain of callbacks on a message loop. DoRequestAsync checks the
 * request and aims it, Login starts a DNS look-up on the control socket, DnsLookupDone builds a
 * transport and connects, and SocketSessionConnected sends the header and any POST body. The
 * HttpResponseReader then feeds HeaderLine and BodyBlock until the connection closes, or until a
 * redirection starts the chain again at Login. Any user event may start a new request, abort this
 * one or free the client, so each step takes serial_ first and checks Superseded(serial) after
 * every Fire. The end is never reported inline: SetReady posts a message, WndProc then moves to
 * httpReady, which posts OnRequestDone, and each message carries the request serial.
 */
#include "net/http_cli.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "net/base64_detail.h"
#include "net/http_request_text_detail.h"
#include "net/http_url_detail.h"
#include "net/socket_errors_detail.h"
#include "net/wsocket.h"
#include "platform/host_name.h"
#include "platform/text_kit.h"

namespace wendrel::net {

namespace {

// Private window messages. Each is posted with the request serial as wparam, so WndProc drops any
// that were posted for a request that has since been replaced.
constexpr unsigned WM_HTTP_REQUEST_DONE = platform::WM_USER + 1;
constexpr unsigned WM_HTTP_SET_READY = platform::WM_USER + 2;
constexpr unsigned WM_HTTP_LOGIN = platform::WM_USER + 3;

// Largest block read from the connection or sent of a POST body at once.
constexpr int kReceiveBlock = 8192;
constexpr std::size_t kPostBlock = 8193;

constexpr const char* kReasonDnsFailed = "can't resolve hostname to IP address";
constexpr const char* kReasonAborted = "Connection aborted on request";
constexpr const char* kReasonIPv6 = "IPv6 addresses are not supported";

// An unassigned std::function is skipped, so every optional event can be fired through this call.
void Fire(const THttpCli::TNotifyEvent& event, THttpCli& sender) {
  if (event) event(sender);
}

// A decimal number, or fallback when the text is none.
long long number(std::string_view text, long long fallback) {
  const std::string_view clean = platform::Trim(text, " \t");
  long long value = 0;
  const auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  // The whole trimmed text must parse: " 42\t" gives 42, while "12abc" stops early and "" is
  // empty, so both give fallback.
  return error == std::errc{} && end == clean.data() + clean.size() && !clean.empty() ? value : fallback;
}

// The folder part of a request path: up to and including its last '/' or ':' before any '?'.
std::string PathFolder(const std::string& path) {
  const std::string beforeQuery = path.substr(0, path.find('?'));
  const auto cut = beforeQuery.find_last_of("/:");
  // Example: "/a/b.html?x=/y" is cut to "/a/b.html" before the search, which gives "/a/". A path
  // with no '/' or ':' gives "".
  return cut == std::string::npos ? "" : beforeQuery.substr(0, cut + 1);
}

}  // namespace

// The window's messages go to WndProc. The control socket's events are routed to this client's own
// handlers and events.
THttpCli::THttpCli(platform::MessageLoop& loop)
    : loop_(loop),
      window_(loop_.createWindow([this](unsigned msg, std::uintptr_t wparam, std::intptr_t) { WndProc(msg, wparam); })),
      ctrlSocket_(std::make_unique<TWSocket>(loop_)) {
  ctrlSocket_->OnDnsLookupDone = [this](TCustomWSocket&, Word error) { DnsLookupDone(error); };
  ctrlSocket_->OnSocksConnected = [this](TCustomWSocket&, Word error) {
    if (OnSocksConnected) OnSocksConnected(*this, error);
  };
  ctrlSocket_->OnSocksError = [this](TCustomWSocket&, int error, const std::string& msg) {
    // Kept so that SocketSessionConnected can give the SOCKS server's own text as the reason when
    // the connect error is a SOCKS error.
    socksErrorText_ = msg;
    if (OnSocksError) OnSocksError(*this, error, msg);
  };
  // With OnError assigned the socket never raises: its failures end the request instead.
  ctrlSocket_->OnError = [this](TCustomWSocket&) { Fire(OnSocketError, *this); };
}

// A DoRequestSync still pumping holds its own copy of alive_, so setting it false ends that pump.
// The socket is destroyed only after this body, so every handler that captures this is cleared
// first.
THttpCli::~THttpCli() {
  *alive_ = false;
  TWSocket& socket = *ctrlSocket_;
  socket.OnDnsLookupDone = nullptr;
  socket.OnSocksConnected = nullptr;
  socket.OnSocksError = nullptr;
  socket.OnSessionConnected = nullptr;
  socket.OnDataAvailable = nullptr;
  socket.OnDataSent = nullptr;
  socket.OnSessionClosed = nullptr;
  loop_.destroyWindow(window_);
}

// A range the caller sets is a request for the next answer, so the range read from an answer loses
// its mark and DoRequestAsync will not clear this one.
void THttpCli::SetContentRangeBegin(const std::string& value) {
  contentRangeBegin_ = value;
  rangeFromAnswer_ = false;
}

void THttpCli::SetContentRangeEnd(const std::string& value) {
  contentRangeEnd_ = value;
  rangeFromAnswer_ = false;
}

// Every SOCKS setting is stored by the control socket; the client keeps no copy.
std::string THttpCli::SocksServer() const { return ctrlSocket_->SocksServer(); }
void THttpCli::SetSocksServer(const std::string& value) { ctrlSocket_->SetSocksServer(value); }
std::string THttpCli::SocksLevel() const { return ctrlSocket_->SocksLevel(); }
void THttpCli::SetSocksLevel(const std::string& value) { ctrlSocket_->SetSocksLevel(value); }
std::string THttpCli::SocksPort() const { return ctrlSocket_->SocksPort(); }
void THttpCli::SetSocksPort(const std::string& value) { ctrlSocket_->SetSocksPort(value); }
std::string THttpCli::SocksUsercode() const { return ctrlSocket_->SocksUsercode; }
void THttpCli::SetSocksUsercode(const std::string& value) { ctrlSocket_->SocksUsercode = value; }
std::string THttpCli::SocksPassword() const { return ctrlSocket_->SocksPassword; }
void THttpCli::SetSocksPassword(const std::string& value) { ctrlSocket_->SocksPassword = value; }
TSocksAuthentication THttpCli::SocksAuthentication() const { return ctrlSocket_->SocksAuthentication; }
void THttpCli::SetSocksAuthentication(TSocksAuthentication value) { ctrlSocket_->SocksAuthentication = value; }

// Transports parked by DropConnection are freed here, outside any of their own callbacks.
void THttpCli::WndProc(unsigned msg, std::uintptr_t wparam) {
  retired_.clear();
  if (wparam != serial_) return;  // posted for an earlier request
  switch (msg) {
    case WM_HTTP_SET_READY: StateChange(httpReady); break;
    case WM_HTTP_LOGIN: Login(); break;
    case WM_HTTP_REQUEST_DONE:
      // Set before the handler runs, so DoRequestSync's wait ends even if the handler starts
      // another request or frees the client.
      doneSerial_ = serial_;
      // The handler may free this client: nothing may follow the call.
      if (OnRequestDone) OnRequestDone(*this, requestType_, requestDoneError_);
      break;
  }
}

void THttpCli::PostToSelf(unsigned msg) { loop_.postMessage(window_, msg, serial_); }

// Only a real change fires OnStateChange. Reaching httpReady marks the request ended and posts
// OnRequestDone instead of calling it, so the handler runs from the loop and not from inside a
// socket callback.
void THttpCli::StateChange(THttpState newState) {
  if (newState == state_) return;
  state_ = newState;
  if (newState == httpReady) {
    ended_ = true;
    PostToSelf(WM_HTTP_REQUEST_DONE);
  }
  Fire(OnStateChange, *this);
}

// ended_ is set at once so every later callback of this request returns early. The state turns
// ready only when the posted message arrives.
void THttpCli::SetReady() {
  ended_ = true;
  PostToSelf(WM_HTTP_SET_READY);
}

// This may run inside a callback of the transport itself, so the transport is parked in retired_
// rather than destroyed. Resetting the reader drops any partial header or body bytes.
void THttpCli::DropConnection() {
  if (transport_) {
    transport_->Drop();
    retired_.push_back(std::move(transport_));
  }
  connected_ = false;
  reader_.Reset();
}

// Clears what the last answer left. location_, redirects_ and the credentials are set separately
// by DoRequestAsync.
void THttpCli::ClearRequestState() {
  rcvdHeader_.clear();
  authorizationRequest_.clear();
  requestDoneError_ = 0;
  docName_.clear();
  statusCode_ = 0;
  reasonPhrase_.clear();
  rcvdCount_ = 0;
  sentCount_ = 0;
  headerLines_ = 0;
  contentType_.clear();
  contentLength_ = -1;
  allowedToSend_ = false;
  headerInProgress_ = false;
  docBegun_ = false;
  closeAfterBuffered_ = false;
  locationValue_.clear();
}

// This runs before any state changes, so the exception leaves the client as it was. The range
// strings are checked too, since they go into the Range line.
void THttpCli::CheckRequestText(const Target& target) const {
  for (const std::string* value : {&target.host, &Sender, &Accept, &Reference, &AcceptLanguage, &Agent, &Cookie,
                                   &ContentTypePost, &contentRangeBegin_, &contentRangeEnd_}) {
    if (HasHeaderControlBytes(*value))
      throw EHttpException("HTTP request field holds a control character", httperrInvalidHeader);
  }
}

THttpCli::Target THttpCli::ParseTarget(const std::string& url, const std::string& basePath) {
  Target target;
  // The path starts as basePath before ParseURL fills the fields. FollowLocation passes the
  // current target's path here.
  target.path = basePath;
  ParseURL(url, target.proto, target.user, target.pass, target.host, target.port, target.path);
  return target;
}

// Checks run in order: an IPv6 literal, then the ASCII conversion that replaces the host, then the
// port. An empty port passes. "8080 x" fails because the blank is no digit.
THttpCli::HostFault THttpCli::CheckAuthority(Target& target) {
  // "[...]" is how an address writes an IPv6 host.
  if (!target.host.empty() && target.host.front() == '[') return {httperrIPv6Address, kReasonIPv6};
  platform::AsciiHostName ascii = platform::HostNameToAscii(target.host);
  if (!ascii.error.empty()) return {httperrHostName, std::move(ascii.error)};
  target.host = std::move(ascii.name);
  // A port is read whole, never up to its first blank: the rest would follow the host into the request.
  if (!std::all_of(target.port.begin(), target.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {httperrHostName, "Port '" + target.port + "' of host '" + target.host + "' is not a number"};
  return {};
}

void THttpCli::AimAt(const Target& target) {
  target_ = target;
  hostFault_ = CheckAuthority(target_);
  std::string path = target.path.substr(0, target.path.find('#'));  // a fragment never goes to the server
  if (path.empty()) path = "/";
  target_.path = path;
  targetHost_ = target_.host;
  docName_ = DocNameFromPath(path);
  // Holds the server's host and effective port, whether a proxy is used, and any extra header
  // lines meant for the proxy.
  origin_ = HttpTransportOrigin{target_.host, OriginPort(target_), !Proxy.empty(), {}};
  if (Proxy.empty()) {
    path_ = path;
    hostname_ = target_.host;
    connectPort_ = origin_.port;
    return;
  }
  if (Tunnelled()) {
    // The proxy only opens a tunnel; the request inside it is the server's own.
    path_ = path;
    if (!ProxyUsername.empty())
      origin_.proxyHeader.push_back("Proxy-Authorization: Basic " + Base64Encode(ProxyUsername + ":" + ProxyPassword));
  } else {
    path_ = (target_.proto.empty() ? "http" : target_.proto) + "://" + target_.host +
            (target_.port.empty() ? "" : ":" + target_.port) + path;
  }
  Target proxy = ParseTarget(Proxy, "");
  // A fault in the target comes first; the proxy's own fault is kept only when the target has
  // none.
  if (const HostFault fault = CheckAuthority(proxy); hostFault_.error == 0) hostFault_ = fault;
  hostname_ = proxy.host;
  // The proxy's port comes from its URL, else from the ProxyPort setting.
  connectPort_ = proxy.port.empty() ? ProxyPort : proxy.port;
}

std::string THttpCli::OriginPort(const Target& target) {
  return target.port.empty() ? std::string(DefaultPort(target.proto)) : target.port;
}

bool THttpCli::Tunnelled() const { return !Proxy.empty() && target_.proto == "https"; }

// Every check that can throw comes before DropConnection and the serial bump, which is what lets a
// refused request leave the client untouched.
void THttpCli::DoRequestAsync(THttpRequest Rq) {
  if (state_ != httpReady) throw EHttpException("HTTP component is busy", httperrBusy);
  if (Rq == httpPOST && SendStream == nullptr)
    throw EHttpException("HTTP component has nothing to post", httperrNoData);
  if (rangeFromAnswer_) {
    // A range read from the last answer describes that answer; it is no request for the next.
    contentRangeBegin_.clear();
    contentRangeEnd_.clear();
    rangeFromAnswer_ = false;
  }
  const Target target = ParseTarget(URL, "");
  CheckRequestText(target);

  DropConnection();
  // The new serial makes messages and callbacks still pending for the previous request do nothing.
  ++serial_;
  const std::uint64_t serial = serial_;
  ended_ = false;
  StateChange(httpNotConnected);
  // OnStateChange may abort this request or start another; either one ends this call.
  if (Superseded(serial)) return;
  requestType_ = Rq;
  ClearRequestState();
  location_ = URL;
  redirects_ = 0;
  ctrlSocket_->MultiThreaded = MultiThreaded;
  requestUser_ = target.user.empty() ? Username : target.user;
  requestPass_ = target.pass.empty() ? Password : target.pass;
  AimAt(target);
  // Login is called directly here, while a redirection reaches it through a posted message.
  Login();
}

// If DoRequestAsync throws, nothing is pumped. The pump stops when the client is freed (the local
// alive copy outlives it), when another request starts, or when OnRequestDone has run for this
// serial.
void THttpCli::DoRequestSync(THttpRequest Rq) {
  DoRequestAsync(Rq);
  const std::uint64_t serial = serial_;
  const std::shared_ptr<bool> alive = alive_;
  loop_.pumpUntil([&] { return !*alive || serial_ != serial || doneSerial_ == serial; });
}

// The host fault is reported only after the state reaches httpDnsLookup, so it ends through the
// usual close path and OnRequestDone. hostname_ is the proxy host when a proxy is set.
void THttpCli::Login() {
  const std::uint64_t serial = serial_;
  StateChange(httpDnsLookup);
  if (Superseded(serial)) return;
  if (hostFault_.error != 0) return Fail(hostFault_.error, hostFault_.reason);
  socksErrorText_.clear();
  ctrlSocket_->SetLocalAddr(LocalAddr);
  ctrlSocket_->DnsLookup(hostname_);
}

void THttpCli::DnsLookupDone(int error) {
  // Ignores a look-up that completes after an abort, after the end, or in another state.
  if (state_ != httpDnsLookup || ended_) return;
  if (error != 0) return Fail(error, kReasonDnsFailed);
  const std::uint64_t serial = serial_;
  StateChange(httpDnsLookupDone);
  if (Superseded(serial)) return;
  // Uses "http" when the target's scheme has no transport available. The transport's events lead
  // into this client's Socket* methods.
  transport_ = CreateTransport(
      HttpTransportAvailable(target_.proto) ? target_.proto : "http", *ctrlSocket_,
      HttpTransport::Events{[this](int e) { SocketSessionConnected(e); }, [this] { SocketDataAvailable(); },
                            [this](int e) { SocketDataSent(e); }, [this](int e) { SocketSessionClosed(e); }});
  transport_->SetOrigin(origin_);
  // Connect may throw for an address it cannot use. That failure is reported as WSAEINVAL, unless
  // a handler has already ended or replaced the request.
  try {
    transport_->Connect(ctrlSocket_->DnsResult(), connectPort_, LocalAddr);
  } catch (const std::exception& e) {
    // A name or number that does not resolve; the socket may have reported it already.
    if (!Superseded(serial)) Fail(platform::WSAEINVAL, e.what());
  }
}

// Records the failure as a 404 answer with the given reason, then ends through SocketSessionClosed
// so the end events and SetReady follow the normal path.
void THttpCli::Fail(int error, std::string reason) {
  requestDoneError_ = error;
  statusCode_ = 404;
  reasonPhrase_ = std::move(reason);
  SocketSessionClosed(error);
}

// The state check ensures that only the connect of the current look-up counts. A failure's reason
// is taken from the transport text, else the SOCKS message, else the socket error description with
// its number.
void THttpCli::SocketSessionConnected(int error) {
  if (ended_ || state_ != httpDnsLookupDone) return;
  if (error != 0) {
    std::string reason = transport_ ? transport_->ErrorText() : "";
    if (reason.empty() && IsSocksError(error)) reason = socksErrorText_;
    if (reason.empty()) reason = WSocketErrorDesc(error) + " (Error #" + std::to_string(error) + ")";
    return Fail(error, std::move(reason));
  }
  const std::uint64_t serial = serial_;
  connected_ = true;
  StateChange(httpConnected);
  Fire(OnSessionConnected, *this);
  if (Superseded(serial)) return;
  StateChange(httpWaitingHeader);
  if (Superseded(serial)) return;
  // Indexed by THttpRequest: httpGET (1) gives "GET" and httpHEAD (3) gives "HEAD".
  static constexpr const char* kMethods[] = {"", "GET", "POST", "HEAD"};
  SendRequest(kMethods[requestType_]);
  if (Superseded(serial) || requestType_ != httpPOST) return;
  Fire(OnSendBegin, *this);
  if (Superseded(serial)) return;
  allowedToSend_ = true;
  // Sends the first body block. Each later block goes out from SocketDataSent as the transport
  // reports the previous send.
  SocketDataSent(0);
}

// OnCommand may edit the line before it is added. Every line ends in CRLF, and the whole header is
// built up in request before being sent.
void THttpCli::SendCommand(std::string line, std::string& request) {
  if (OnCommand) OnCommand(*this, line);
  request += line;
  request += "\r\n";
}

void THttpCli::SendRequest(const std::string& method) {
  const std::uint64_t serial = serial_;
  Fire(OnRequestHeaderBegin, *this);
  if (Superseded(serial)) return;
  HttpRequestFields fields;
  fields.Method = method;
  fields.Path = path_;
  fields.Sender = Sender;
  fields.Accept = Accept;
  fields.Reference = Reference;
  fields.AcceptLanguage = AcceptLanguage;
  fields.ContentTypePost = ContentTypePost;
  fields.Agent = Agent;
  fields.TargetHost = HostFieldValue(target_.proto, targetHost_, target_.port);
  fields.NoCache = NoCache;
  if (method == "POST" && SendStream != nullptr) {
    // What will be sent: from the stream's position to its end.
    const auto position = SendStream->tellg();
    SendStream->seekg(0, std::ios::end);
    const auto end = SendStream->tellg();
    SendStream->seekg(position);
    // Example: position 100 and end 1100 give a PostSize of 1000. A failed tellg returns -1, which
    // gives 0.
    fields.PostSize = position >= 0 && end >= position ? static_cast<std::int64_t>(end - position) : 0;
  }
  fields.ModifiedSince = ModifiedSince;
  fields.Username = requestUser_;
  fields.Password = requestPass_;
  // Proxy credentials go to the proxy: inside a tunnel the request is read by the server.
  fields.ViaProxy = !Proxy.empty() && !Tunnelled();
  fields.ProxyUsername = ProxyUsername;
  fields.ProxyPassword = ProxyPassword;
  fields.Cookie = Cookie;
  fields.RangeBegin = contentRangeBegin_;
  fields.RangeEnd = contentRangeEnd_;
  // The range is used once: it is cleared after copying, so a later request does not repeat it.
  contentRangeBegin_.clear();
  contentRangeEnd_.clear();
  acceptRanges_.clear();
  std::vector<std::string> lines = BuildRequestHeader(fields);
  if (OnBeforeHeaderSend) OnBeforeHeaderSend(*this, method, lines);
  if (Superseded(serial)) return;
  std::string request;
  for (auto& line : lines) SendCommand(std::move(line), request);
  Fire(OnRequestHeaderEnd, *this);
  if (Superseded(serial)) return;
  // The empty line ends the header.
  SendCommand("", request);
  if (Superseded(serial) || !transport_) return;
  transport_->Send(request.data(), static_cast<int>(request.size()));
}

// Sends one block per call. When the read yields nothing, clear() resets the stream's eof and fail
// flags, sending stops, and OnSendEnd fires. sentCount_ counts body bytes only.
void THttpCli::SocketDataSent(int) {
  if (!allowedToSend_ || ended_ || !transport_ || SendStream == nullptr) return;
  char block[kPostBlock];
  SendStream->read(block, sizeof block);
  const auto count = SendStream->gcount();
  if (count <= 0) {
    SendStream->clear();
    allowedToSend_ = false;
    Fire(OnSendEnd, *this);
    return;
  }
  const std::uint64_t serial = serial_;
  sentCount_ += count;
  if (OnSendData) OnSendData(*this, block, static_cast<int>(count));
  if (Superseded(serial) || !transport_) return;
  transport_->Send(block, static_cast<int>(count));
}

void THttpCli::SocketDataAvailable() {
  char buffer[kReceiveBlock + 1];
  if (!transport_) return;
  const int count = transport_->Receive(buffer, kReceiveBlock);
  // Bytes that arrive after the end, or when no request is running, are read and thrown away.
  if (count <= 0 || ended_ || requestType_ == httpNone) return;
  const std::uint64_t serial = serial_;
  // Feed calls HeaderLine and BodyBlock synchronously, so a handler may have ended or replaced the
  // request before this returns.
  if (reader_.Feed(buffer, static_cast<std::size_t>(count)) == HttpResponseReader::Result::Overflow) {
    if (Superseded(serial)) return;
    DropConnection();
    SocketSessionClosed(httperrOverflow);
    return;
  }
  // Set by HeaderEnd for an error status: the connection closes once the block that carried the
  // header has been fed.
  if (!Superseded(serial) && closeAfterBuffered_ && transport_) {
    closeAfterBuffered_ = false;
    transport_->Close();
  }
}

void THttpCli::HeaderLine(std::string_view line, std::string_view lineEnd) {
  if (state_ != httpWaitingHeader || ended_) return;
  const std::uint64_t serial = serial_;
  // The first line of each answer opens the header.
  if (headerLines_++ == 0) {
    headerInProgress_ = true;
    Fire(OnHeaderBegin, *this);
    if (Superseded(serial)) return;
  }
  // Matched case-insensitively, so "<HTML>" is also taken as a body with no header.
  if (line.size() >= 6 && platform::LowerCase(line.substr(0, 6)) == "<html>") {
    // No header at all: the answer is the document, this line included with its line end.
    if (contentType_.empty()) contentType_ = "text/html";
    StateChange(httpWaitingBody);
    if (Superseded(serial)) return;
    reader_.StartBody();
    headerInProgress_ = false;
    Fire(OnHeaderEnd, *this);
    if (Superseded(serial)) return;
    const std::string block = std::string(line) + std::string(lineEnd);
    BodyBlock(block.data(), block.size());
    return;
  }
  // The empty line ends the header.
  if (line.empty()) return HeaderEnd();

  rcvdHeader_.emplace_back(line);
  if (line.substr(0, 8) == "HTTP/1.0" || line.substr(0, 8) == "HTTP/1.1") {
    // "HTTP/1.1 404 Not Found" gives 404 from offset 9 and "Not Found" from offset 13. A shorter
    // line gives 0 and an empty reason.
    statusCode_ = static_cast<int>(number(line.substr(std::min<std::size_t>(9, line.size()), 3), 0));
    reasonPhrase_ = line.size() > 13 ? std::string(line.substr(13)) : "";
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    const std::string name = platform::LowerCase(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    // Only leading spaces are removed here, which is why location is also trimmed of tabs.
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(' ')));
    if (name == "location") {
      locationValue_ = platform::Trim(value, " \t");
    } else if (name == "content-length") {
      // A malformed length is ignored: the body ends with the connection anyway.
      contentLength_ = number(value, contentLength_);
    } else if (name == "content-range") {
      // bytes first-last/total
      const std::string range(value);
      const auto dash = range.find('-');
      if (dash != std::string::npos && dash >= 6) {
        // "bytes 0-499/1000" has its dash at 7, giving begin "0" from offset 6 and end "499" up to
        // the '/'. Without a '/', end runs to the end of the value.
        contentRangeBegin_ = range.substr(6, dash - 6);
        contentRangeEnd_ = range.substr(dash + 1, range.find('/', dash) - dash - 1);
        // Marks the range as read from the answer, so the next DoRequestAsync clears it instead of
        // sending it again.
        rangeFromAnswer_ = true;
      }
    } else if (name == "accept-ranges") {
      acceptRanges_ = std::string(value);
    } else if (name == "content-type") {
      contentType_ = platform::LowerCase(value);
    } else if (name == "www-authenticate") {
      authorizationRequest_.emplace_back(value);
    } else if (name == "set-cookie") {
      bool accept = true;
      if (OnCookie) OnCookie(*this, std::string(value), accept);
      // OnCookie may abort this request or start another.
      if (Superseded(serial)) return;
    }
  }
  Fire(OnHeaderData, *this);
}

THttpCli::Redirection THttpCli::FollowLocation() {
  // Resolve the field against the current target into an absolute address.
  const std::string scheme = target_.proto.empty() ? "http" : target_.proto;
  const std::string authority = target_.host + (target_.port.empty() ? "" : ":" + target_.port);
  std::string absolute;
  const Target probe = ParseTarget(locationValue_, "");
  if (locationValue_.rfind("//", 0) == 0) {
    absolute = scheme + ":" + locationValue_;
  } else if (locationValue_[0] == '/') {
    absolute = scheme + "://" + authority + locationValue_;
  } else if (locationValue_.find("://") != std::string::npos && !probe.host.empty()) {
    absolute = locationValue_;
  } else {
    std::string folder = PathFolder(target_.path);
    if (folder.empty() || folder[0] != '/') folder = "/" + folder;
    absolute = scheme + "://" + authority + folder + locationValue_;
  }
  // location_ is updated even when the redirection is not followed.
  Target next = ParseTarget(absolute, target_.path);
  // The address shown to the caller carries no credentials.
  location_ = next.proto + "://" + next.host + (next.port.empty() ? "" : ":" + next.port) + next.path;

  const bool redirect = statusCode_ >= 300 && statusCode_ < 400;
  // Only a 3xx answer to a host with a usable scheme is followed; any other answer keeps its body.
  if (!redirect || !HttpTransportAvailable(next.proto) || next.host.empty() || HasHeaderControlBytes(next.host))
    return Redirection::None;
  // kMaxRedirects redirections are followed; the one after that gives TooMany.
  if (redirects_ >= kMaxRedirects) return Redirection::TooMany;

  ++redirects_;
  // Compares ASCII host names without case and their effective ports, so an address without a port
  // matches one that names its scheme's default port.
  const bool sameHost =
      platform::LowerCase(platform::HostNameToAscii(next.host).name) == platform::LowerCase(target_.host) &&
      OriginPort(next) == OriginPort(target_);
  if (!next.user.empty()) {
    requestUser_ = next.user;
    requestPass_ = next.pass;
  } else if (!sameHost) {
    // Credentials belong to the host they were given for.
    requestUser_.clear();
    requestPass_.clear();
  }
  nextTarget_ = next;
  return Redirection::Follow;
}

// A followed redirection skips the body and reconnects; TooMany ends the request. Otherwise the
// body is read.
void THttpCli::HeaderEnd() {
  const std::uint64_t serial = serial_;
  switch (locationValue_.empty() ? Redirection::None : FollowLocation()) {
    case Redirection::None: break;
    case Redirection::Follow:
      headerInProgress_ = false;
      Fire(OnHeaderEnd, *this);
      if (Superseded(serial)) return;
      DropConnection();
      return LocationSessionClosed();
    case Redirection::TooMany:
      // The last answer keeps its status; its body is no document the caller asked for.
      DropConnection();
      return SocketSessionClosed(httperrTooManyRedirects);
  }
  // A length of 0 means there is no body. An unknown length (-1) still waits for a body that ends
  // when the connection closes.
  if (contentLength_ != 0) {
    const auto dot = docName_.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : platform::LowerCase(docName_.substr(dot));
    // "page.exe" or "index" served as text/html become "page.htm" and "index.htm".
    if ((extension == ".exe" || extension.empty()) && contentType_ == "text/html")
      docName_ = (dot == std::string::npos ? docName_ : docName_.substr(0, dot)) + ".htm";
    StateChange(httpWaitingBody);
    if (Superseded(serial)) return;
    reader_.StartBody();
    headerInProgress_ = false;
    Fire(OnHeaderEnd, *this);
    // An error page is read no further than what came with its header.
    if (!Superseded(serial) && statusCode_ >= 400) closeAfterBuffered_ = true;
    return;
  }
  headerInProgress_ = false;
  Fire(OnHeaderEnd, *this);
  if (Superseded(serial)) return;
  // Nothing follows the header: the request is done, and the connection is not kept.
  DropConnection();
  SetReady();
}

// A POST becomes a GET. Login is posted, not called, so WndProc frees the old transport first and
// the new connection starts outside the header callback.
void THttpCli::LocationSessionClosed() {
  connected_ = false;
  if (requestType_ == httpPOST) requestType_ = httpGET;
  const std::uint64_t serial = serial_;
  AimAt(nextTarget_);
  Fire(OnLocationChange, *this);
  if (Superseded(serial)) return;
  rcvdHeader_.clear();
  authorizationRequest_.clear();
  rcvdCount_ = 0;
  sentCount_ = 0;
  headerLines_ = 0;
  contentLength_ = -1;
  contentType_.clear();
  statusCode_ = 0;
  reasonPhrase_.clear();
  locationValue_.clear();
  docBegun_ = false;
  PostToSelf(WM_HTTP_LOGIN);
}

// The first block fires OnDocBegin. Each block is counted, written to RcvdStream and passed to
// OnDocData.
void THttpCli::BodyBlock(const char* data, std::size_t len) {
  if (ended_) return;
  const std::uint64_t serial = serial_;
  if (!docBegun_) {
    docBegun_ = true;
    Fire(OnDocBegin, *this);
    if (Superseded(serial)) return;
  }
  rcvdCount_ += static_cast<long long>(len);
  if (RcvdStream != nullptr) RcvdStream->write(data, static_cast<std::streamsize>(len));
  if (OnDocData) OnDocData(*this, data, static_cast<int>(len));
}

// The common end of every request. An error of 0 keeps any error recorded earlier, such as one
// from Fail or Abort. Header and document get their closing events before SetReady.
void THttpCli::SocketSessionClosed(int error) {
  if (ended_) return;
  if (error != 0) requestDoneError_ = error;
  connected_ = false;
  const std::uint64_t serial = serial_;
  if (headerInProgress_) {
    headerInProgress_ = false;
    Fire(OnHeaderEnd, *this);
    if (Superseded(serial)) return;
  }
  if (docBegun_) {
    Fire(OnDocEnd, *this);
    if (Superseded(serial)) return;
  }
  SetReady();
}

// If the client is already ready, a leftover connection is dropped. If the request has ended, the
// state goes ready now, and the pending set-ready message later finds nothing to change. Otherwise
// the request is recorded as aborted.
void THttpCli::Abort() {
  if (state_ == httpReady) return DropConnection();
  if (ended_) {
    // The request has ended and its ready message is on the way: be ready at once.
    DropConnection();
    return StateChange(httpReady);
  }
  const bool lookingUp = state_ == httpDnsLookup;
  StateChange(httpAborting);
  if (lookingUp) ctrlSocket_->CancelDnsLookup();
  statusCode_ = 404;
  reasonPhrase_ = kReasonAborted;
  requestDoneError_ = httperrAborted;
  DropConnection();
  // SocketSessionClosed keeps httperrAborted because 0 is passed. Its SetReady message is made
  // redundant by the immediate change to httpReady, which posts OnRequestDone only once.
  SocketSessionClosed(0);
  StateChange(httpReady);
}

}  // namespace wendrel::net
