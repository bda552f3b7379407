/*
 * Runs one https connection by taking over the socket's four event handlers and moving through the
 * phases Connecting, an optional proxy Tunnel, Handshake, Open and Done. Depending on the phase,
 * socket bytes go to the CONNECT answer parser or into the TlsEngine. Every step that may produce
 * ciphertext is followed by Flush, which sends what the engine has queued. Decrypted data collects
 * in received_ and is offered through DataAvailable events until the client stops taking it. Every
 * path that sets Done also detaches the handlers, so later socket events no longer reach this
 * object.
 */
#include "net/tls_transport_detail.h"

#include "net/http_tunnel_answer_detail.h"
#include "net/tls_errors_detail.h"
#include "net/wsocket.h"

namespace wendrel::net {

namespace {

// Largest block read from the socket or handed out at once.
constexpr int kReceiveBlock = 16384;

}  // namespace

// The lambdas capture this and stay on the socket until Detach runs.
TlsTransport::TlsTransport(TWSocket& socket, Events events) : socket_(socket), events_(std::move(events)) {
  socket_.OnSessionConnected = [this](TCustomWSocket&, Word error) { SocketConnected(error); };
  socket_.OnDataAvailable = [this](TCustomWSocket&, Word) { SocketDataAvailable(); };
  socket_.OnDataSent = [this](TCustomWSocket&, Word error) { SocketDataSent(error); };
  socket_.OnSessionClosed = [this](TCustomWSocket&, Word error) { SocketClosed(error); };
}

// The socket's handlers may belong to a later transport by now: Drop took ours off.
TlsTransport::~TlsTransport() = default;

void TlsTransport::SetOrigin(const HttpTransportOrigin& origin) { origin_ = origin; }

void TlsTransport::Connect(const std::string& addr, const std::string& port, const std::string& localAddr) {
  socket_.SetAddr(addr);
  socket_.SetPort(port);
  socket_.SetLocalAddr(localAddr);
  socket_.Connect();
}

// Returns -1 before Open or when the engine refuses the data. Otherwise the whole block is
// encrypted and sent at once, so the result is always len.
int TlsTransport::Send(const void* data, int len) {
  if (phase_ != Phase::Open || len < 0) return -1;
  if (!engine_->Write(static_cast<const char*>(data), static_cast<std::size_t>(len))) return -1;
  Flush();
  return len;
}

// Hands out received_ in order and erases what was taken. DeliverReceived uses the change in size
// to see whether the client took anything.
int TlsTransport::Receive(void* buffer, int len) {
  const int count = std::min<int>(len, static_cast<int>(received_.size()));
  if (count <= 0) return 0;
  received_.copy(static_cast<char*>(buffer), static_cast<std::size_t>(count));
  received_.erase(0, static_cast<std::size_t>(count));
  return count;
}

// closing_ makes SocketClosed end the stream at once instead of reading more from the engine. The
// close_notify is flushed before the socket closes; before Open, no TLS goodbye is sent.
void TlsTransport::Close() {
  closing_ = true;
  if (phase_ == Phase::Open) {
    engine_->Shutdown();
    Flush();
  }
  socket_.Close();  // its SessionClosed ends the stream
}

// Unlike Close, no event follows, because the handlers are removed before the socket is aborted.
void TlsTransport::Drop() {
  Detach();
  phase_ = Phase::Done;
  if (socket_.State() != wsClosed) socket_.Abort();
}

void TlsTransport::Detach() {
  socket_.OnSessionConnected = nullptr;
  socket_.OnDataAvailable = nullptr;
  socket_.OnDataSent = nullptr;
  socket_.OnSessionClosed = nullptr;
}

void TlsTransport::SocketConnected(int error) {
  // Socket events in any phase other than Connecting are ignored.
  if (phase_ != Phase::Connecting) return;
  if (error != 0) {
    // The socket closes itself; the client reports the socket's error as for plain HTTP.
    phase_ = Phase::Done;
    Detach();
    events_.SessionConnected(error);
    return;
  }
  // Through an HTTP proxy, the socket is connected to the proxy, so the tunnel must be open before
  // any TLS byte goes out.
  if (origin_.viaProxy) {
    OpenTunnel();
  } else {
    StartHandshake(nullptr, 0);
  }
}

void TlsTransport::OpenTunnel() {
  phase_ = Phase::Tunnel;
  const std::string authority = origin_.host + ":" + origin_.port;
  // For host example.com and port 443 this gives "CONNECT example.com:443 HTTP/1.0", a Host header
  // with the same authority, the proxy's own header lines, and the blank line that ends the
  // request.
  std::string request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
  for (const auto& line : origin_.proxyHeader) request += line + "\r\n";
  request += "\r\n";
  socket_.Send(request.data(), static_cast<int>(request.size()));
}

void TlsTransport::ReadTunnelAnswer(const char* data, std::size_t len) {
  tunnelAnswer_.append(data, len);
  // The whole answer is parsed again from the start each time bytes arrive, because the header may
  // come in pieces.
  const HttpTunnelAnswer answer = ReadHttpTunnelAnswer(tunnelAnswer_);
  switch (answer.result) {
    case HttpTunnelAnswer::Result::Incomplete: return;
    case HttpTunnelAnswer::Result::TooLong:
      return FailConnect(tlserrProxyTunnel,
                         TlsErrorText(tlserrProxyTunnel, origin_.host, "the proxy's answer is too long"));
    case HttpTunnelAnswer::Result::Refused:
      return FailConnect(tlserrProxyTunnel, TlsErrorText(tlserrProxyTunnel, origin_.host,
                                                         "the proxy answered \"" + answer.statusLine + "\""));
    case HttpTunnelAnswer::Result::Opened: break;
  }
  // Bytes after the proxy's header already belong to the server's TLS stream and go to the engine
  // first. A 39-byte header followed by 100 bytes hands those 100 bytes to the new engine.
  const std::string early = tunnelAnswer_.substr(answer.headerBytes);
  tunnelAnswer_.clear();
  StartHandshake(early.data(), early.size());
}

void TlsTransport::StartHandshake(const char* early, std::size_t len) {
  phase_ = Phase::Handshake;
  engine_ = std::make_unique<TlsEngine>(origin_.host);
  if (len > 0) engine_->PutReceived(early, len);
  ContinueHandshake();
}

void TlsTransport::ContinueHandshake() {
  const TlsEngine::Status status = engine_->Handshake();
  // Flush runs before the status check, so further handshake messages and any alert are sent in
  // every case.
  Flush();
  if (status == TlsEngine::Status::Handshaking) return;
  if (status != TlsEngine::Status::Established) return FailConnect(engine_->Error(), engine_->ErrorText());
  phase_ = Phase::Open;
  events_.SessionConnected(0);
  // The client's handler may close or drop the transport, so data decrypted along with the last
  // handshake record is handed out only if the phase is still Open.
  if (phase_ == Phase::Open) DeliverReceived();
}

void TlsTransport::SocketDataAvailable() {
  char buffer[kReceiveBlock];
  const int count = socket_.Receive(buffer, sizeof buffer);
  if (count <= 0) return;
  switch (phase_) {
    case Phase::Tunnel: ReadTunnelAnswer(buffer, static_cast<std::size_t>(count)); break;
    case Phase::Handshake:
      engine_->PutReceived(buffer, static_cast<std::size_t>(count));
      ContinueHandshake();
      break;
    case Phase::Open:
      engine_->PutReceived(buffer, static_cast<std::size_t>(count));
      DeliverReceived();
      break;
    case Phase::Connecting:
    case Phase::Done: break;  // nothing is expected: the bytes are dropped
  }
}

// Decrypts everything the engine can give into received_, then keeps raising DataAvailable for as
// long as the client shrinks received_. An event that takes nothing stops the loop, and the rest
// waits for the next arrival.
void TlsTransport::DeliverReceived() {
  char buffer[kReceiveBlock];
  while (const int count = engine_->Read(buffer, sizeof buffer))
    received_.append(buffer, static_cast<std::size_t>(count));
  Flush();  // reading may have produced protocol answers for the server
  while (!received_.empty() && phase_ == Phase::Open) {
    const std::size_t before = received_.size();
    events_.DataAvailable();
    if (received_.size() == before) break;  // the client takes no more now
  }
  if (phase_ != Phase::Open) return;
  const TlsEngine::Status status = engine_->State();
  if (status == TlsEngine::Status::Established) return;
  // The server's goodbye, the end of its stream, or a broken channel ends the connection.
  if (status == TlsEngine::Status::Failed) {
    errorText_ = engine_->ErrorText();
    return EndStream(engine_->Error());
  }
  // The engine is Closed here, either by close_notify or by the end of the stream. The error is
  // the one the socket closed with, or 0 when the server's goodbye came before the socket closed.
  EndStream(closeError_);
}

void TlsTransport::EndStream(int error) {
  phase_ = Phase::Done;
  Detach();
  if (socket_.State() != wsClosed) socket_.Close();
  events_.SessionClosed(error);
}

// Sends during the tunnel or the handshake belong to the transport itself, so their completion is
// not reported.
void TlsTransport::SocketDataSent(int error) {
  if (phase_ == Phase::Open) events_.DataSent(error);
}

void TlsTransport::SocketClosed(int error) {
  switch (phase_) {
    case Phase::Connecting:
      phase_ = Phase::Done;
      Detach();
      events_.SessionClosed(error);
      break;
    case Phase::Tunnel:
      FailConnect(tlserrProxyTunnel,
                  TlsErrorText(tlserrProxyTunnel, origin_.host, "the proxy closed the connection without opening it"));
      break;
    case Phase::Handshake:
      // An ended stream during the handshake either makes the engine fail or, if the last record
      // completed the handshake, leaves it Established. In that case the close is handled again as
      // the close of an Open connection, so decrypted data is delivered before the end.
      engine_->PutEndOfStream();
      ContinueHandshake();
      if (phase_ == Phase::Open) SocketClosed(error);
      break;
    case Phase::Open:
      if (closing_) return EndStream(error);  // the client asked for the end: nothing more for it
      closeError_ = error;
      engine_->PutEndOfStream();
      DeliverReceived();
      break;
    case Phase::Done: break;
  }
}

void TlsTransport::Flush() {
  if (!engine_ || !engine_->HasToSend()) return;
  const std::string bytes = engine_->TakeToSend();
  socket_.Send(bytes.data(), static_cast<int>(bytes.size()));
}

// The client gets SessionConnected with the error and never SessionClosed, since the connection
// was never reported open. Flush goes before Detach and the close so the alert can still be sent.
void TlsTransport::FailConnect(int error, std::string text) {
  errorText_ = std::move(text);
  phase_ = Phase::Done;
  Flush();  // the alert that tells the server why
  Detach();
  if (socket_.State() != wsClosed) socket_.Close();
  events_.SessionConnected(error);
}

}  // namespace wendrel::net
