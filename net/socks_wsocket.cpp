/*
 * Adds SOCKS proxying to TCustomWSocket. When socksServer_ is set, Connect sends the plain connect
 * to the SOCKS server and keeps the target aside. The resulting session-connected event then
 * builds a SocksHandshake, and TriggerDataAvailable feeds it while socksState_ is not socksData.
 * On success, HandleOutcome reports the session as connected and serves bytes that came behind the
 * reply from pending_ through GetRcvdCount and DoRecv. On failure, DataAvailableError raises
 * OnSocksError, reports the session connect with the code, and closes.
 */
#include "net/socks_wsocket_detail.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "net/http_url_detail.h"
#include "net/wsocket_resolve_detail.h"
#include "platform/text_kit.h"

namespace wendrel::net {

void TCustomSocksWSocket::SetSocksServer(const std::string& value) {
  // The SOCKS settings can change only while closed, because a connect under way uses them.
  if (State() != wsClosed) return RaiseException("Can't change socks server if not closed");
  socksServer_ = platform::TrimControls(value);
}

void TCustomSocksWSocket::SetSocksPort(const std::string& value) {
  if (State() != wsClosed) return RaiseException("Can't change socks port if not closed");
  socksPort_ = platform::TrimControls(value);
}

void TCustomSocksWSocket::SetSocksLevel(const std::string& value) {
  if (State() != wsClosed) return RaiseException("Can't change socks level if not closed");
  if (value != "4" && value != "4A" && value != "4a" && value != "5")
    return RaiseException("Invalid socks level. Must be 4, 4A or 5.");
  // "4a" is stored as "4A" because the handshake compares the exact text "4A".
  socksLevel_ = value == "4a" ? "4A" : value;
}

void TCustomSocksWSocket::Listen() {
  if (!socksServer_.empty()) return RaiseException("Listening is not supported thru socks server");
  TCustomWSocket::Listen();
}

void TCustomSocksWSocket::Connect() {
  if (socksServer_.empty()) {
    // The address and port are marked unresolved when they last held the SOCKS server's values, so
    // a direct connect resolves the target afresh.
    if (resolvedForSocks_) addrResolved_ = portResolved_ = false;
    resolvedForSocks_ = false;
    return TCustomWSocket::Connect();
  }
  if (platform::LowerCase(Proto()) != "tcp")
    return RaiseException("tcp is the only protocol supported thru socks server");
  // The target port is resolved now. The address stays text and is resolved only for level 4.
  targetPort_ = WSocketResolvePort(Port(), "tcp");
  targetAddr_ = Addr();
  // The plain connect goes to the SOCKS server; the target travels inside the handshake.
  sin_.sin_family = AF_INET;
  sin_.sin_addr.s_addr = WSocketResolveHost(socksServer_);
  // 1080 is used when no SOCKS port is given.
  sin_.sin_port = htons(WSocketResolvePort(socksPort_.empty() ? "1080" : socksPort_, "tcp"));
  addrResolved_ = portResolved_ = true;
  resolvedForSocks_ = true;
  pending_.clear();
  // This state marks the next session-connected event as the link to the proxy, not to the target.
  socksState_ = socksNegociateMethods;
  TCustomWSocket::Connect();
}

void TCustomSocksWSocket::AssignDefaultValue() {
  TCustomWSocket::AssignDefaultValue();
  socksState_ = socksData;
  pending_.clear();
}

void TCustomSocksWSocket::TriggerSocksConnected(Word Error) {
  if (OnSocksConnected) OnSocksConnected(*this, Error);
}

void TCustomSocksWSocket::TriggerSocksError(int Error, const std::string& Msg) {
  if (OnSocksError) OnSocksError(*this, Error, Msg);
}

void TCustomSocksWSocket::TriggerSocksAuthState(TSocksAuthState AuthState) {
  if (OnSocksAuthState) OnSocksAuthState(*this, AuthState);
}

void TCustomSocksWSocket::TriggerSessionConnected(Word Error) {
  if (socksState_ != socksNegociateMethods) return TCustomWSocket::TriggerSessionConnected(Error);
  const AliveToken alive = Alive();
  TriggerSocksConnected(Error);
  if (!*alive) return;
  // A failed TCP connect to the SOCKS server is passed on as a plain connect failure.
  if (Error != 0) {
    socksState_ = socksData;
    return TCustomWSocket::TriggerSessionConnected(Error);
  }
  SocksRequest request;
  request.Level = socksLevel_;
  request.Authentication = SocksAuthentication;
  request.Usercode = SocksUsercode;
  request.Password = SocksPassword;
  request.Host = targetAddr_;
  request.Port = targetPort_;
  // Level 4 carries only an IPv4 address. A resolve failure ends the connect as a SOCKS protocol
  // error.
  if (socksLevel_ == "4") {
    try {
      const std::uint32_t address = WSocketResolveHost(targetAddr_);
      std::memcpy(request.Ipv4.data(), &address, 4);
    } catch (const std::exception& e) {
      return DataAvailableError(kSocksProtocolError, e.what());
    }
  }
  handshake_ = std::make_unique<SocksHandshake>(
      std::move(request),
      SocksHandshake::Hooks{[this](std::string_view bytes) { Send(bytes.data(), static_cast<int>(bytes.size())); },
                            [this](TSocksAuthState state) { TriggerSocksAuthState(state); }});
  HandleOutcome(handshake_->Start());
}

bool TCustomSocksWSocket::TriggerDataAvailable(Word Error) {
  if (socksState_ == socksData) return TCustomWSocket::TriggerDataAvailable(Error);
  // Each read takes at most one longest SOCKS 5 reply. The handshake gathers partial replies
  // across reads.
  char buffer[kSocks5ReplyMax];
  const int count = TCustomWSocket::DoRecv(buffer, sizeof buffer, 0);
  if (count < 0) {
    const int error = platform::WSAGetLastError();
    if (error != platform::WSAEWOULDBLOCK) DataAvailableError(error, "data receive error");
    return true;
  }
  if (count > 0) HandleOutcome(handshake_->Receive(std::string_view(buffer, static_cast<std::size_t>(count))));
  return true;
}

void TCustomSocksWSocket::TriggerSessionClosed(Word Error) {
  if (socksState_ != socksData && handshake_) {
    // A server that hangs up in the middle of the handshake has refused the connection.
    const AliveToken alive = Alive();
    handshake_->ConnectionClosed();
    const int code = handshake_->ErrorCode();
    TriggerSocksError(code, handshake_->ErrorMsg());
    if (!*alive) return;
    socksState_ = socksData;
    // Session-connected is reported with the error before the close, so a client waiting on the
    // connect sees it fail.
    TCustomWSocket::TriggerSessionConnected(static_cast<Word>(code));
    if (!*alive) return;
    return TCustomWSocket::TriggerSessionClosed(static_cast<Word>(code));
  }
  TCustomWSocket::TriggerSessionClosed(Error);
}

void TCustomSocksWSocket::HandleOutcome(SocksHandshake::Outcome outcome) {
  if (outcome == SocksHandshake::Outcome::Failed)
    return DataAvailableError(handshake_->ErrorCode(), handshake_->ErrorMsg());
  if (outcome != SocksHandshake::Outcome::Connected) return;
  socksState_ = socksData;
  // Bytes behind the reply belong to the target. Keeping them lets the first DoRecv return them.
  pending_ = handshake_->Leftover();
  boundAddr_ = handshake_->BoundAddr();
  boundPort_ = handshake_->BoundPort();
  const AliveToken alive = Alive();
  TCustomWSocket::TriggerSessionConnected(0);
  // These bytes were already read, so they are delivered here at once.
  if (*alive && !pending_.empty() && State() == wsConnected) TriggerDataAvailable(0);
}

void TCustomSocksWSocket::DataAvailableError(int code, const std::string& msg) {
  const AliveToken alive = Alive();
  TriggerSocksError(code, msg);
  if (!*alive) return;
  socksState_ = socksData;
  TCustomWSocket::TriggerSessionConnected(static_cast<Word>(code));
  // The socket is closed only when the handler left it open.
  if (*alive && State() != wsClosed) InternalClose(true, static_cast<Word>(code));
}

int TCustomSocksWSocket::GetRcvdCount() {
  // Leftover bytes from the handshake are served before anything still waiting in the platform
  // socket.
  if (!pending_.empty()) return static_cast<int>(pending_.size());
  return TCustomWSocket::GetRcvdCount();
}

int TCustomSocksWSocket::DoRecv(void* Buf, int Len, int Flags) {
  if (pending_.empty() || Len <= 0) return TCustomWSocket::DoRecv(Buf, Len, Flags);
  const std::size_t count = std::min(pending_.size(), static_cast<std::size_t>(Len));
  std::memcpy(Buf, pending_.data(), count);
  pending_.erase(0, count);
  return static_cast<int>(count);
}

}  // namespace wendrel::net
