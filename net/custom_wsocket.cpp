/*
 * Wraps a nonblocking IPv4 socket whose network events arrive as messages on a window created in
 * the message loop. Address, port and protocol are kept as text while closed and resolved into
 * sin_ by Connect or Listen, which then create the handle, set options, register events through
 * WSAAsyncSelect and move the state, reporting through the On callbacks. A callback may destroy
 * the socket, so after triggers the code checks a copied alive token and returns at once when it
 * was cleared. Failures pass through SocketError and RaiseException, which call OnError when set
 * and throw otherwise; InternalClose releases the handle and restores the closed defaults.
 */
#include "net/custom_wsocket_detail.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include "net/socket_errors_detail.h"
#include "net/wsocket_library_detail.h"
#include "net/wsocket_resolve_detail.h"
#include "platform/text_kit.h"

namespace wendrel::net {

namespace ws = platform;

namespace {

// Connections the kernel may queue before Accept takes them.
constexpr int kListenBacklog = 5;
// A connecting socket also asks for FD_CONNECT and a listener does not; a handle adopted by Dup
// never accepts, so its set leaves out FD_ACCEPT.
constexpr long kConnectEvents = ws::FD_READ | ws::FD_WRITE | ws::FD_ACCEPT | ws::FD_CONNECT | ws::FD_CLOSE;
constexpr long kListenEvents = ws::FD_READ | ws::FD_WRITE | ws::FD_ACCEPT | ws::FD_CLOSE;
constexpr long kDupEvents = ws::FD_READ | ws::FD_WRITE | ws::FD_CONNECT | ws::FD_CLOSE;
constexpr const char* kAnyAddress = "0.0.0.0";
constexpr const char* kBroadcastAddress = "255.255.255.255";

sockaddr* AsSockaddr(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

}  // namespace

// The window must exist before any socket, since WSAAsyncSelect and the posted messages target it;
// the global count lets the last destructor unload the library.
TCustomWSocket::TCustomWSocket(platform::MessageLoop& loop) : loop_(loop) {
  AllocateSocketHWnd();
  AssignDefaultValue();
  ++WSocketGCount;
}

TCustomWSocket::~TCustomWSocket() {
  // Set first so RaiseException stays silent and ChangeState fires no handler during teardown.
  destroying_ = true;
  try {
    CancelDnsLookup();
    if (state_ != wsClosed) Close();
  } catch (...) {
    // A socket being destroyed reports nothing; its handle is released below either way.
  }
  // InternalClose leaves alone a handle whose state already reads closed; it is released here so
  // the destructor never keeps one open.
  if (hSocket_ != ws::INVALID_SOCKET) ws::closesocket(hSocket_);
  DeleteBufferedData();
  DeallocateSocketHWnd();
  // The last socket destroyed unloads the library loaded on its behalf.
  if (--WSocketGCount < 1) WSocketUnloadWinsock();
  *alive_ = false;
}

void TCustomWSocket::AllocateSocketHWnd() {
  // Every message for this window is routed to HandleWindowMessage on this object.
  window_ = loop_.createWindow(
      [this](unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) { HandleWindowMessage(msg, wparam, lparam); });
}

void TCustomWSocket::DeallocateSocketHWnd() {
  loop_.destroyWindow(window_);
  window_ = platform::kNoWindow;
}

// Restores the closed defaults: TCP with no remote address or port assigned, any local address
// with port "0" so the system chooses, linger on for 0 seconds, and nothing buffered, paused or
// already reported closed; runs from the constructor and after each close.
void TCustomWSocket::AssignDefaultValue() {
  sin_ = {};
  sin_.sin_family = AF_INET;
  addrAssigned_ = addrResolved_ = false;
  portAssigned_ = portResolved_ = false;
  protoAssigned_ = true;
  protoResolved_ = false;
  proto_ = IPPROTO_TCP;
  protoStr_ = "tcp";
  type_ = SOCK_STREAM;
  localPortStr_ = "0";
  localPortResolved_ = false;
  localAddr_ = kAnyAddress;
  LingerOnOff = wsLingerOn;
  LingerTimeout = 0;
  hSocket_ = ws::INVALID_SOCKET;
  selectEvent_ = 0;
  state_ = wsClosed;
  allSent_ = true;
  paused_ = false;
  heldWhilePaused_.clear();
  readCount_ = 0;
  closeInvoked_ = false;
  FlushTimeout = 60;
}

// ---- Properties ----

void TCustomWSocket::SetAddr(const std::string& value) {
  // Assigning the same text again is allowed even while open; a new value only while closed, and
  // trimmed text that is empty leaves the address unassigned so Connect and Listen refuse.
  // SetRemotePort and SetProto follow the same rule.
  if (addrAssigned_ && value == addrStr_) return;
  if (state_ != wsClosed) return RaiseException("Cannot change Addr if not closed");
  addrStr_ = platform::TrimControls(value);
  addrAssigned_ = !addrStr_.empty();
  addrResolved_ = false;
}

void TCustomWSocket::SetRemotePort(const std::string& value) {
  if (portAssigned_ && value == portStr_) return;
  if (state_ != wsClosed) return RaiseException("Cannot change Port if not closed");
  portStr_ = platform::TrimControls(value);
  portAssigned_ = !portStr_.empty();
  portResolved_ = false;
}

void TCustomWSocket::SetProto(const std::string& value) {
  if (protoAssigned_ && value == protoStr_) return;
  if (state_ != wsClosed) return RaiseException("Cannot change Proto if not closed");
  protoStr_ = platform::TrimControls(value);
  protoAssigned_ = !protoStr_.empty();
  protoResolved_ = false;
}

void TCustomWSocket::SetLocalPort(const std::string& value) {
  // Unlike the remote port there is no shortcut for an unchanged value: any call while open is
  // refused.
  if (state_ != wsClosed) return RaiseException("Cannot change LocalPort if not closed");
  localPortStr_ = platform::TrimControls(value);
  localPortResolved_ = false;
}

void TCustomWSocket::SetLocalAddr(const std::string& value) {
  if (state_ != wsClosed) return RaiseException("Cannot change LocalAddr if not closed");
  const std::string_view trimmed = platform::TrimControls(value);
  localAddr_ = trimmed.empty() ? kAnyAddress : trimmed;
}

int TCustomWSocket::SendFlags() const { return sendFlags_; }

void TCustomWSocket::SetSendFlags(int value) {
  if (value != wsSendNormal && value != wsSendUrgent) return RaiseException("Invalid SendFlags");
  sendFlags_ = value;
}

// ---- Errors ----

void TCustomWSocket::RaiseException(const std::string& Msg) {
  // During destruction errors are dropped: no handler call and no throw out of the destructor.
  if (destroying_) return;
  if (OnError) {
    TriggerError();  // the handler reads LastError; the text goes no further
  } else {
    throw ESocketException(Msg);
  }
}

void TCustomWSocket::SocketError(const std::string& FuncName) {
  // Read before any call below can overwrite the platform error.
  const int error = ws::WSAGetLastError();
  const std::string text =
      "Error " + std::to_string(error) + " in function " + FuncName + "\r\n" + WSocketErrorDesc(error);
  // A reset or unconnected socket is treated as closed by the peer: the handle is released and the
  // closed event fires, carrying the error code, before the error itself is reported.
  if (error == ws::WSAECONNRESET || error == ws::WSAENOTCONN) {
    if (hSocket_ != ws::INVALID_SOCKET) ws::closesocket(hSocket_);
    hSocket_ = ws::INVALID_SOCKET;
    const AliveToken alive = alive_;
    if (state_ != wsClosed) {
      TriggerSessionClosed(static_cast<Word>(error));
      // If the handler destroyed the socket nothing may be touched, not even lastError_.
      if (!*alive) return;
    }
    ChangeState(wsClosed);
    if (!*alive) return;
  }
  lastError_ = error;
  RaiseException(text);
}

void TCustomWSocket::TriggerBgException(const std::exception& E) {
  // A handler may clear canClose to keep the socket; otherwise a background exception aborts it.
  bool canClose = true;
  const AliveToken alive = alive_;
  if (OnBgException) OnBgException(*this, E, canClose);
  if (*alive && canClose) Abort();
}

// ---- Connect and listen ----

void TCustomWSocket::ResolveForConnect() {
  // Only what changed since the last success is resolved, because each setter clears its flag;
  // reconnecting with the same settings skips the lookups.
  if (!protoResolved_) {
    proto_ = WSocketResolveProto(protoStr_);
    // For example "udp" gives IPPROTO_UDP and SOCK_DGRAM; a protocol that is neither TCP nor UDP
    // gets SOCK_RAW.
    type_ = proto_ == IPPROTO_TCP ? SOCK_STREAM : proto_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_RAW;
    protoResolved_ = true;
  }
  if (!portResolved_) {
    sin_.sin_port = htons(WSocketResolvePort(portStr_, protoStr_));
    portResolved_ = true;
  }
  if (!localPortResolved_) {
    localPortNum_ = WSocketResolvePort(localPortStr_, protoStr_);
    localPortResolved_ = true;
  }
  // Anything resolved before a throw keeps its flag, so a retry resumes at the name that failed.
  if (!addrResolved_) {
    sin_.sin_addr.s_addr = WSocketResolveHost(addrStr_);
    addrResolved_ = true;
  }
  sin_.sin_family = AF_INET;
}

// A connect that fails before any network event still ends through the connected event with the
// error, then reports the failure: a caller waiting for the event is never left hanging.
void TCustomWSocket::FailConnectBeforeSocket(int error, const std::string& text) {
  const AliveToken alive = alive_;
  lastError_ = error;
  // The error doubles as the event's code; if the handler destroyed the socket, the raise is
  // skipped.
  TriggerSessionConnected(static_cast<Word>(error));
  if (*alive) RaiseException(text);
}

// Once the socket exists, the failure ends like a refused connection: the connected event with
// the error, then the close, both from the message loop.
void TCustomWSocket::FailConnectWithSocket(const std::string& funcName) {
  const int error = ws::WSAGetLastError();
  // The posted FD_CONNECT reply is handled later by the loop, after SocketError below has
  // reported; the saved error is set again so SocketError reads the one from the failed call.
  loop_.postMessage(window_, WM_ASYNCSELECT, static_cast<std::uintptr_t>(hSocket_),
                    ws::WSAMAKESELECTREPLY(ws::FD_CONNECT, error));
  ws::WSASetLastError(error);
  SocketError(funcName);
}

bool TCustomWSocket::ApplyOption(int level, int option, int value) {
  return ws::setsockopt(hSocket_, level, option, &value, sizeof value) == 0;
}

void TCustomWSocket::Connect() {
  // A socket already connecting fails with WSAEALREADY and one already open with WSAEISCONN,
  // through the connected event, leaving the current connection as it is.
  if (hSocket_ != ws::INVALID_SOCKET && state_ != wsClosed)
    return FailConnectBeforeSocket(state_ == wsConnecting ? ws::WSAEALREADY : ws::WSAEISCONN,
                                   "Connect: Socket already in use");
  if (!portAssigned_) return FailConnectBeforeSocket(ws::WSAEINVAL, "Connect: No Port Specified");
  if (!addrAssigned_) return FailConnectBeforeSocket(ws::WSAEINVAL, "Connect: No IP Address Specified");
  if (!protoAssigned_) return FailConnectBeforeSocket(ws::WSAEINVAL, "Connect: No Protocol Specified");

  const AliveToken alive = alive_;
  try {
    WSocketLoadWinsock();
    // Cleared so the catch can tell a platform error from a failure that set none; the latter is
    // reported as WSAEINVAL.
    ws::WSASetLastError(0);
    ResolveForConnect();
  } catch (const ESocketException&) {
    // Names and numbers that do not resolve are raised as they are, after the connected event.
    const int error = ws::WSAGetLastError() != 0 ? ws::WSAGetLastError() : ws::WSAEINVAL;
    lastError_ = error;
    TriggerSessionConnected(static_cast<Word>(error));
    if (*alive) throw;
    return;
  }

  // Data queued for an earlier connection is dropped before the new handle exists.
  DeleteBufferedData();
  hSocket_ = ws::socket(AF_INET, type_, proto_);
  if (hSocket_ == ws::INVALID_SOCKET) {
    const int error = ws::WSAGetLastError();
    TriggerSessionConnected(static_cast<Word>(error));
    if (!*alive) return;
    ws::WSASetLastError(error);
    return SocketError("Connect (socket)");
  }
  // OnChangeState runs inside ChangeState and may itself change the state; if it left wsOpened,
  // the connect is abandoned as invalid.
  ChangeState(wsOpened);
  if (!*alive) return;
  if (state_ != wsOpened) {
    ws::WSASetLastError(ws::WSAEINVAL);
    return FailConnectWithSocket("Connect (Invalid operation in OnChangeState)");
  }

  if (type_ == SOCK_STREAM) {
    if (!ApplyOption(SOL_SOCKET, SO_REUSEADDR, 1)) return FailConnectWithSocket("setsockopt(SO_REUSEADDR)");
    if ((ComponentOptions & wsoTcpNoDelay) && !ApplyOption(IPPROTO_TCP, TCP_NODELAY, 1))
      return FailConnectWithSocket("setsockopt(IPPROTO_TCP, TCP_NODELAY)");
    SetLingerOption();
    if (!*alive) return;
    if (!ApplyOption(SOL_SOCKET, SO_KEEPALIVE, 1)) return FailConnectWithSocket("setsockopt(SO_KEEPALIVE)");
    // A TCP socket binds only when a local port or address was requested; otherwise connect lets
    // the system pick both.
    if (localPortNum_ != 0 || localAddr_ != kAnyAddress) BindSocket();
  } else if (type_ == SOCK_DGRAM) {
    // A UDP socket always binds, and BindSocket records the port the system chose.
    BindSocket();
    if (MultiCast) {
      // A TTL of 1 is the multicast default, so only other values are set.
      if (MultiCastIpTTL != 1 && !ApplyOption(IPPROTO_IP, IP_MULTICAST_TTL, MultiCastIpTTL))
        return FailConnectWithSocket("setsockopt(IP_MULTICAST_TTL)");
      if (localAddr_ != kAnyAddress) {
        in_addr interfaceAddress{};
        interfaceAddress.s_addr = ws::inet_addr(localAddr_);
        if (ws::setsockopt(hSocket_, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress, sizeof interfaceAddress) != 0)
          return FailConnectWithSocket("setsockopt(IP_MULTICAST_IF)");
      }
    }
    // Broadcast is enabled only when the address text is exactly 255.255.255.255.
    if (addrStr_ == kBroadcastAddress && !ApplyOption(SOL_SOCKET, SO_BROADCAST, 1))
      return FailConnectWithSocket("setsockopt(SO_BROADCAST)");
  }
  // BindSocket reports through RaiseException, whose handler may have destroyed the socket.
  if (!*alive) return;

  selectEvent_ = kConnectEvents;
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, selectEvent_, loop_) != 0)
    return FailConnectWithSocket("WSAAsyncSelect");

  // UDP has no handshake, so the socket is connected as soon as its events are registered and the
  // event fires at once.
  if (type_ == SOCK_DGRAM) {
    ChangeState(wsConnected);
    if (*alive) TriggerSessionConnected(0);
    return;
  }
  // A nonblocking connect normally answers WSAEWOULDBLOCK; completion comes later as an FD_CONNECT
  // message on the window.
  if (ws::connect(hSocket_, AsSockaddr(sin_), sizeof sin_) == 0 || ws::WSAGetLastError() == ws::WSAEWOULDBLOCK) {
    ChangeState(wsConnecting);
    return;
  }
  lastError_ = ws::WSAGetLastError();
  FailConnectWithSocket("Connect");
}

// Binds to the resolved local address and port, then reads the bound port back; with LocalPort
// "0", a port the system picks, such as 50123, ends up in both localPortNum_ and localPortStr_.
void TCustomWSocket::BindSocket() {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = WSocketResolveHost(localAddr_);
  local.sin_port = htons(localPortNum_);
  if (ws::bind(hSocket_, AsSockaddr(local), sizeof local) != 0) {
    lastError_ = ws::WSAGetLastError();
    return RaiseException("winsock.bind failed, error #" + std::to_string(lastError_));
  }
  sockaddr_in bound{};
  int length = sizeof bound;
  if (ws::getsockname(hSocket_, AsSockaddr(bound), &length) != 0) {
    lastError_ = ws::WSAGetLastError();
    return RaiseException("winsock.getsockname failed, error #" + std::to_string(lastError_));
  }
  localPortNum_ = ntohs(bound.sin_port);
  localPortStr_ = std::to_string(localPortNum_);
}

void TCustomWSocket::SetLingerOption() {
  // wsLingerNoSet leaves the system default untouched.
  if (LingerOnOff == wsLingerNoSet) return;
  if (hSocket_ == ws::INVALID_SOCKET) return RaiseException("Cannot set linger option at this time");
  linger option{};
  // Off sends 0; on sends LingerTimeout as the seconds to linger.
  option.l_onoff = LingerOnOff == wsLingerOn ? 1 : 0;
  option.l_linger = LingerTimeout;
  if (ws::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0)
    SocketError("setsockopt(SO_LINGER)");
}

void TCustomWSocket::Listen() {
  // Unlike Connect's checks, these raise directly without a connected event.
  if (!portAssigned_) {
    lastError_ = ws::WSAEINVAL;
    return RaiseException("listen: port not assigned");
  }
  if (!protoAssigned_) {
    lastError_ = ws::WSAEINVAL;
    return RaiseException("listen: protocol not assigned");
  }
  if (!addrAssigned_) {
    lastError_ = ws::WSAEINVAL;
    return RaiseException("listen: address not assigned");
  }
  WSocketLoadWinsock();
  if (!protoResolved_) {
    proto_ = WSocketResolveProto(protoStr_);
    protoResolved_ = true;
  }
  // Listen knows only datagram and stream sockets: any protocol other than UDP listens as a
  // stream, where Connect would use SOCK_RAW.
  type_ = proto_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM;
  if (!portResolved_) {
    sin_.sin_port = htons(WSocketResolvePort(portStr_, protoStr_));
    portResolved_ = true;
  }
  if (!addrResolved_) {
    sin_.sin_addr.s_addr = WSocketResolveHost(addrStr_);
    addrResolved_ = true;
  }
  sin_.sin_family = AF_INET;
  DeleteBufferedData();

  const AliveToken alive = alive_;
  hSocket_ = ws::socket(AF_INET, type_, proto_);
  if (hSocket_ == ws::INVALID_SOCKET) return SocketError("socket");
  // Only a UDP listener with ReuseAddr set gets SO_REUSEADDR here; TCP listeners never do.
  if (type_ == SOCK_DGRAM && ReuseAddr && !ApplyOption(SOL_SOCKET, SO_REUSEADDR, 1))
    return SocketError("setsockopt(SO_REUSEADDR)");
  // Addr and Port name the local endpoint here: the listener binds to sin_.
  if (ws::bind(hSocket_, AsSockaddr(sin_), sizeof sin_) != 0) {
    // The socket is still closed in name, so the handle is released here rather than by Close.
    const int error = ws::WSAGetLastError();
    ws::closesocket(hSocket_);
    hSocket_ = ws::INVALID_SOCKET;
    ws::WSASetLastError(error);
    SocketError("Bind");
    // The handle is already invalid, so Close only settles the state and restores the defaults.
    if (*alive) Close();
    return;
  }
  ChangeState(wsBound);
  if (!*alive) return;
  if (type_ == SOCK_DGRAM && MultiCast) {
    ip_mreq membership{};
    // Joins the group on the interface the socket was bound to.
    membership.imr_multiaddr.s_addr = ws::inet_addr(MultiCastAddrStr);
    membership.imr_interface.s_addr = sin_.sin_addr.s_addr;
    if (ws::setsockopt(hSocket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
      return SocketError("setsockopt(IP MULTICAST)");
  }
  // A TCP listener stays in wsListening and waits for FD_ACCEPT; a UDP one passes through
  // wsListening to wsConnected and fires the connected event, since it can exchange datagrams at
  // once.
  if (type_ == SOCK_STREAM) {
    if (ws::listen(hSocket_, kListenBacklog) != 0) return SocketError("Listen");
    ChangeState(wsListening);
    if (!*alive) return;
  } else {
    ChangeState(wsListening);
    if (!*alive) return;
    ChangeState(wsConnected);
    if (!*alive) return;
    TriggerSessionConnected(0);
    if (!*alive) return;
  }
  // Registration comes after the state is final, so event messages only concern a socket already
  // listening.
  selectEvent_ = kListenEvents;
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, selectEvent_, loop_) != 0) SocketError("WSAASyncSelect");
}

// The peer's address lands in sin_; on failure the error is reported and INVALID_SOCKET returned.
TSocket TCustomWSocket::Accept() {
  if (state_ != wsListening) {
    ws::WSASetLastError(ws::WSAEINVAL);
    SocketError("not a listening socket");
    return ws::INVALID_SOCKET;
  }
  int length = sizeof sin_;
  const TSocket accepted = ws::accept(hSocket_, AsSockaddr(sin_), &length);
  if (accepted == ws::INVALID_SOCKET) SocketError("Accept");
  return accepted;
}

void TCustomWSocket::Dup(TSocket NewHSocket) {
  // Both 0 and INVALID_SOCKET are refused as handles.
  if (NewHSocket == 0 || NewHSocket == ws::INVALID_SOCKET) {
    ws::WSASetLastError(ws::WSAEINVAL);
    return SocketError("Dup");
  }
  const AliveToken alive = alive_;
  if (hSocket_ != ws::INVALID_SOCKET) {
    // The old handle is cleared before closesocket, so a handler run from SocketError or
    // ChangeState never sees it.
    const TSocket previous = hSocket_;
    hSocket_ = ws::INVALID_SOCKET;
    if (ws::closesocket(previous) != 0) {
      SocketError("Dup (closesocket)");
      if (!*alive) return;
    }
    ChangeState(wsClosed);
    if (!*alive) return;
  }
  // The adopted handle counts as connected already: it gets linger and events but no connect.
  hSocket_ = NewHSocket;
  SetLingerOption();
  if (!*alive) return;
  selectEvent_ = kDupEvents;
  if (ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, selectEvent_, loop_) != 0)
    return SocketError("WSAAsyncSelect");
  ChangeState(wsConnected);
}

// ---- Close ----

void TCustomWSocket::Close() { InternalClose(true, 0); }

// Only posts a message; the close happens when the loop delivers it to this socket's window.
void TCustomWSocket::CloseDelayed() { loop_.postMessage(window_, WM_CLOSE_DELAYED); }

void TCustomWSocket::Release() { loop_.postMessage(window_, WM_WSOCKET_RELEASE); }

// Shut asks for an orderly close with SHUT_WR first; Error is passed to OnSessionClosed. With no
// handle it only settles the state and restores the defaults.
void TCustomWSocket::InternalClose(bool Shut, Word Error) {
  const AliveToken alive = alive_;
  if (hSocket_ != ws::INVALID_SOCKET) {
    if (state_ == wsClosed) return;
    if (Shut) {
      // Lingering "on" for 0 seconds resets the connection and throws away what the kernel has
      // not yet delivered; an orderly close lets it finish in the background instead.
      if (LingerOnOff == wsLingerOn && LingerTimeout == 0) {
        const linger orderly{};
        ws::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, &orderly, sizeof orderly);
      }
      // Shutting down only stops further sends; a failure there changes nothing for the close.
      ws::shutdown(hSocket_, SHUT_WR);
    }
    const TSocket closing = hSocket_;
    // Cleared before closesocket so a reentrant call finds no handle.
    hSocket_ = ws::INVALID_SOCKET;
    if (ws::closesocket(closing) != 0) {
      lastError_ = ws::WSAGetLastError();
      // WSANOTINITIALISED is ignored: with the library unloaded there is nothing to report.
      if (lastError_ != ws::WSANOTINITIALISED) {
        SocketError("Disconnect (closesocket)");
        if (!*alive) return;
      }
    }
    ChangeState(wsClosed);
    if (!*alive) return;
    // closeInvoked_ lets the closed event fire at most once; AssignDefaultValue clears it for the
    // next connection.
    if (!destroying_ && !closeInvoked_) {
      closeInvoked_ = true;
      TriggerSessionClosed(Error);
      if (!*alive) return;
    }
    AssignDefaultValue();
  } else {
    if (state_ != wsClosed) {
      ChangeState(wsClosed);
      if (!*alive) return;
    }
    AssignDefaultValue();
  }
}

void TCustomWSocket::Abort() {
  const AliveToken alive = alive_;
  CancelDnsLookup();
  if (!*alive) return;
  DeleteBufferedData();
  // Only a connected TCP socket has linger switched off first; queued data was already discarded
  // above, and Shut false skips the shutdown.
  if (state_ == wsConnected && proto_ == IPPROTO_TCP) {
    LingerOnOff = wsLingerOff;
    SetLingerOption();
    if (!*alive) return;
  }
  InternalClose(false, 0);
}

void TCustomWSocket::ShutDown(int How) {
  if (hSocket_ != ws::INVALID_SOCKET) ws::shutdown(hSocket_, How);
}

void TCustomWSocket::Pause() {
  paused_ = true;
  // An empty event set stops further socket messages until Resume registers selectEvent_ again.
  if (hSocket_ != ws::INVALID_SOCKET) ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, 0, loop_);
}

void TCustomWSocket::Resume() {
  paused_ = false;
  if (hSocket_ == ws::INVALID_SOCKET) return;
  ws::WSAAsyncSelect(hSocket_, window_, WM_ASYNCSELECT, selectEvent_, loop_);
  // Events held while paused are reposted in their stored order, each with its own error.
  for (const auto& [event, error] : heldWhilePaused_)
    loop_.postMessage(window_, WM_ASYNCSELECT, static_cast<std::uintptr_t>(hSocket_),
                      ws::WSAMAKESELECTREPLY(event, error));
  heldWhilePaused_.clear();
}

// ---- Addresses ----

std::string TCustomWSocket::GetPeerAddr() {
  // Returns the text "error", not an exception, when not connected or when the lookup fails.
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int length = sizeof peer;
  if (ws::getpeername(hSocket_, AsSockaddr(peer), &length) != 0) {
    SocketError("GetPeerName");
    return "error";
  }
  return ws::inet_ntoa(peer.sin_addr);
}

std::string TCustomWSocket::GetPeerPort() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int length = sizeof peer;
  if (ws::getpeername(hSocket_, AsSockaddr(peer), &length) != 0) {
    SocketError("GetPeerPort");
    return "error";
  }
  return std::to_string(ntohs(peer.sin_port));
}

int TCustomWSocket::GetPeerName(sockaddr_in& Name, int& NameLen) {
  // -1 when not connected, leaving Name and NameLen untouched.
  if (state_ != wsConnected) return -1;
  return ws::getpeername(hSocket_, AsSockaddr(Name), &NameLen);
}

int TCustomWSocket::GetSockName(sockaddr_in& Name, int& NameLen) {
  // No state check; an invalid handle simply makes getsockname fail.
  return ws::getsockname(hSocket_, AsSockaddr(Name), &NameLen);
}

std::string TCustomWSocket::GetXPort() {
  // Only a bound, connected or listening socket has a local endpoint to report.
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int length = sizeof local;
  if (GetSockName(local, length) != 0) return "error";
  return std::to_string(ntohs(local.sin_port));
}

std::string TCustomWSocket::GetXAddr() {
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int length = sizeof local;
  if (GetSockName(local, length) != 0) return "error";
  return ws::inet_ntoa(local.sin_addr);
}

// ---- Events ----

void TCustomWSocket::ChangeState(TSocketState NewState) {
  // The state is stored before the handler runs, so OnChangeState already sees NewState; during
  // destruction changes are silent.
  const TSocketState oldState = state_;
  state_ = NewState;
  if (!destroying_) TriggerChangeState(oldState, NewState);
}

// Returns whether a handler was called.
bool TCustomWSocket::TriggerDataAvailable(Word Error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(*this, Error);
  return true;
}

void TCustomWSocket::TriggerSessionAvailable(Word Error) {
  if (OnSessionAvailable) OnSessionAvailable(*this, Error);
}

void TCustomWSocket::TriggerSessionConnected(Word Error) {
  if (OnSessionConnected) OnSessionConnected(*this, Error);
}

void TCustomWSocket::TriggerSessionClosed(Word Error) {
  if (OnSessionClosed) OnSessionClosed(*this, Error);
}

void TCustomWSocket::TriggerDataSent(Word Error) {
  if (OnDataSent) OnDataSent(*this, Error);
}

void TCustomWSocket::TriggerChangeState(TSocketState OldState, TSocketState NewState) {
  if (OnChangeState) OnChangeState(*this, OldState, NewState);
}

void TCustomWSocket::TriggerDNSLookupDone(Word Error) {
  if (OnDnsLookupDone) OnDnsLookupDone(*this, Error);
}

void TCustomWSocket::TriggerError() {
  if (OnError) OnError(*this);
}

}  // namespace wendrel::net
