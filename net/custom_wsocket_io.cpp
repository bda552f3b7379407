// The message side of TCustomWSocket: window messages, network events, receiving and the send queue.

#include "net/custom_wsocket_detail.h"
#include "net/socket_errors_detail.h"

namespace wendrel::net {

namespace ws = platform;

namespace {

// What a receive with no handler reads and drops per pass.
constexpr int kDiscardChunk = 1024;
// What ReceiveStr asks for when the count waiting is unknown.
constexpr int kDefaultReceiveStr = 255;
// One-shot events the platform posts only once; a pause holds them for Resume.
constexpr long kOneShotEvents = ws::FD_CONNECT | ws::FD_WRITE | ws::FD_CLOSE;
// What one receive loop hands out at most before it gives the loop thread back (it gives it back earlier
// when the loop's round has taken its slice); the rest follows in a later round, so that large bodies
// arriving never hold the window.
constexpr std::uint64_t kReceiveBytesPerDispatch = 1024 * 1024;

bool ClosesConnection(int error) {
  return error == ws::WSAECONNRESET || error == ws::WSAENOTSOCK || error == ws::WSAENOTCONN || error == ws::WSAEINVAL ||
         error == ws::WSAECONNABORTED;
}

}  // namespace

void TCustomWSocket::HandleWindowMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  const AliveToken alive = alive_;
  try {
    WndProc(Msg, WParam, LParam);
  } catch (const std::exception& error) {
    if (!*alive) throw;  // nobody left to tell; the loop's own hook gets it
    TriggerBgException(error);
  } catch (...) {
    if (!*alive) throw;
    TriggerBgException(ESocketException("Unknown exception in message handling"));
  }
}

void TCustomWSocket::WndProc(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  switch (Msg) {
    case WM_ASYNCSELECT:
      HandleSelectEvent(static_cast<TSocket>(WParam), ws::WSAGETSELECTEVENT(LParam),
                        static_cast<Word>(ws::WSAGETSELECTERROR(LParam)));
      break;
    case WM_ASYNCGETHOSTBYNAME: HandleLookupDone(WParam, LParam, false); break;
    case WM_ASYNCGETHOSTBYADDR: HandleLookupDone(WParam, LParam, true); break;
    case WM_CLOSE_DELAYED: Close(); break;
    case WM_WSOCKET_RELEASE: delete this; break;
    case WM_TRIGGER_EXCEPTION: throw ESocketException("Test exception in WSocket");
    default: break;
  }
}

void TCustomWSocket::HandleSelectEvent(TSocket socket, long event, Word error) {
  if (socket != hSocket_) return;  // meant for an earlier connection of this object
  if (paused_) return HoldWhilePaused(event, error);
  const AliveToken alive = alive_;
  const auto stillCurrent = [&] { return *alive && socket == hSocket_; };

  if ((event & ws::FD_CONNECT) && state_ != wsConnected) {
    ChangeState(wsConnected);
    if (!stillCurrent()) return;
    TriggerSessionConnected(error);
    if (!stillCurrent()) return;
    if (error != 0 && state_ != wsClosed) {
      Close();
      if (!stillCurrent()) return;
    }
  }
  if (event & ws::FD_READ) {
    if (state_ != wsConnected) {
      ChangeState(wsConnected);
      if (!stillCurrent()) return;
      TriggerSessionConnected(error);
      if (!stillCurrent()) return;
    }
    ASyncReceive(error, ComponentOptions);
    if (!stillCurrent()) return;
    // A handler that paused the socket hears nothing more until it resumes.
    if (paused_) return HoldWhilePaused(event & ~(ws::FD_CONNECT | ws::FD_READ), error);
  }
  if (event & ws::FD_WRITE) {
    TryToSend();
    if (!stillCurrent()) return;
    if (allSent_) {
      TriggerDataSent(error);
      if (!stillCurrent()) return;
    }
  }
  if (event & ws::FD_ACCEPT) {
    TriggerSessionAvailable(error);
    if (!stillCurrent()) return;
  }
  if ((event & ws::FD_CLOSE) && state_ != wsConnecting) {
    // Everything still waiting is handed out before the close is told. What a paused handler leaves, or
    // what one round does not reach, is read first, when it resumes or in a later round.
    const bool moreWaits = ASyncReceive(error, ComponentOptions & ~wsoNoReceiveLoop);
    if (!stillCurrent()) return;
    if (paused_) return HoldWhilePaused(ws::FD_CLOSE, error);
    if (moreWaits) {
      loop_.postNextRound(window_, WM_ASYNCSELECT, static_cast<std::uintptr_t>(socket),
                          ws::WSAMAKESELECTREPLY(ws::FD_CLOSE, error));
      return;
    }
    if (!closeInvoked_) {
      closeInvoked_ = true;
      TriggerSessionClosed(error);
      if (!stillCurrent()) return;
    }
    if (state_ != wsClosed) Close();
  }
}

void TCustomWSocket::HoldWhilePaused(long event, Word error) {
  if (event & kOneShotEvents) heldWhilePaused_.emplace_back(event & kOneShotEvents, error);
}

bool TCustomWSocket::ASyncReceive(Word Error, TWSocketOptions Options) {
  const AliveToken alive = alive_;
  const TSocket socket = hSocket_;
  // Bytes the socket was last seen holding that no pass has taken since: while some are left, the next
  // pass runs without asking the socket again.
  std::uint64_t waiting = 0;
  std::uint64_t takenInAll = 0;
  for (;;) {
    lastError_ = 0;
    const std::uint64_t takenBefore = bytesTaken_;
    std::uint64_t taken;
    if (TriggerDataAvailable(Error)) {
      if (!*alive) return false;
      taken = bytesTaken_ - takenBefore;
    } else {
      if (!*alive) return false;
      char scratch[kDiscardChunk];
      const int got = DoRecv(scratch, sizeof scratch, 0);
      if (got < 0) {
        const int error = ws::WSAGetLastError();
        if (error == ws::WSAEWOULDBLOCK) return false;
        lastError_ = error;
      }
      taken = got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    if (Options & wsoNoReceiveLoop) return false;
    if (lastError_ != 0) return false;
    // A pass that took nothing would only repeat itself: the handler left the data waiting.
    if (taken == 0) return false;
    // A handler that closed the connection, or opened another on this object, ends the loop.
    if (hSocket_ != socket) return false;
    takenInAll += taken;
    if (waiting > taken) {
      waiting -= taken;
    } else {
      unsigned long inSocket = 0;
      if (ws::ioctlsocket(hSocket_, FIONREAD, &inSocket) != 0) {
        lastError_ = ws::WSAGetLastError();
        return false;
      }
      if (inSocket == 0) return false;
      waiting = inSocket;
    }
    // Data still waits. Every read re-armed the socket's readiness, so a read event brings the rest in the
    // next round; a close that waits for it is told by the caller.
    if (paused_ || takenInAll >= kReceiveBytesPerDispatch || loop_.roundOverrun()) return true;
  }
}

// ---- Receiving ----

int TCustomWSocket::DoRecv(void* Buf, int Len, int Flags) { return ws::recv(hSocket_, Buf, Len, Flags); }

int TCustomWSocket::DoRecvFrom(void* Buf, int Len, int Flags, sockaddr_in& From, int& FromLen) {
  return ws::recvfrom(hSocket_, Buf, Len, Flags, reinterpret_cast<sockaddr*>(&From), &FromLen);
}

int TCustomWSocket::CountReceived(int got) {
  if (got < 0) {
    lastError_ = ws::WSAGetLastError();
  } else {
    readCount_ += got;
    bytesTaken_ += static_cast<std::uint64_t>(got);
  }
  return got;
}

int TCustomWSocket::Receive(void* Buf, int Len) { return CountReceived(DoRecv(Buf, Len, 0)); }

int TCustomWSocket::ReceiveFrom(void* Buf, int Len, sockaddr_in& From, int& FromLen) {
  return CountReceived(DoRecvFrom(Buf, Len, 0, From, FromLen));
}

std::string TCustomWSocket::ReceiveStr() {
  int waiting = GetRcvdCount();
  if (waiting < 0) return "";
  if (waiting == 0) waiting = kDefaultReceiveStr;
  std::string text(static_cast<std::size_t>(waiting), '\0');
  const int got = Receive(text.data(), waiting);
  if (got <= 0) return "";
  text.resize(static_cast<std::size_t>(got));
  return text;
}

int TCustomWSocket::GetRcvdCount() {
  unsigned long waiting = 0;
  if (ws::ioctlsocket(hSocket_, FIONREAD, &waiting) != 0) {
    SocketError("ioctlSocket");
    return -1;
  }
  return static_cast<int>(waiting);
}

// ---- Sending ----

int TCustomWSocket::Send(const void* Data, int Len) {
  if (state_ != wsConnected) {
    ws::WSASetLastError(ws::WSAENOTCONN);
    SocketError("Send");
    return -1;
  }
  allSent_ = false;
  PutDataInSendBuffer(Data, Len);
  const AliveToken alive = alive_;
  TryToSend();
  if (!*alive) return Len > 0 ? Len : 0;
  // Data-sent always comes from the message loop, even when everything went at once.
  if (allSent_ && hSocket_ != ws::INVALID_SOCKET)
    loop_.postMessage(window_, WM_ASYNCSELECT, static_cast<std::uintptr_t>(hSocket_),
                      ws::WSAMAKESELECTREPLY(ws::FD_WRITE, 0));
  return Len > 0 ? Len : 0;
}

int TCustomWSocket::SendStr(const std::string& Str) { return Send(Str.data(), static_cast<int>(Str.size())); }

int TCustomWSocket::SendTo(const sockaddr_in& Dest, int DestLen, const void* Data, int Len) {
  const int sent = ws::sendto(hSocket_, Data, Len, SendFlags() == wsSendUrgent ? MSG_OOB : 0,
                              reinterpret_cast<const sockaddr*>(&Dest), DestLen);
  if (sent > 0 && OnSendData) OnSendData(*this, sent);
  return sent;
}

int TCustomWSocket::RealSend(const void* Data, int Len) {
  const int flags = SendFlags() == wsSendUrgent ? MSG_OOB : 0;
  const int sent = type_ == SOCK_DGRAM
                       ? ws::sendto(hSocket_, Data, Len, flags, reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_)
                       : ws::send(hSocket_, Data, Len, flags);
  if (sent > 0 && OnSendData) {
    const int error = ws::WSAGetLastError();
    OnSendData(*this, sent);
    ws::WSASetLastError(error);
  }
  return sent;
}

void TCustomWSocket::PutDataInSendBuffer(const void* Data, int Len) {
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  while (Len > 0) {
    if (sendQueue_.empty()) sendQueue_.push_back(std::make_unique<TBuffer>(BufSize));
    const std::int32_t written = sendQueue_.back()->Write(bytes, Len);
    if (written == 0) {
      sendQueue_.push_back(std::make_unique<TBuffer>(BufSize));
      continue;
    }
    bytes += written;
    Len -= written;
  }
}

void TCustomWSocket::DeleteBufferedData() {
  sendQueue_.clear();
  allSent_ = true;
}

void TCustomWSocket::TryToSend() {
  if (hSocket_ == ws::INVALID_SOCKET) return;
  if (sendQueue_.empty()) {
    allSent_ = true;
    return;
  }
  const AliveToken alive = alive_;
  for (;;) {
    TBuffer& chunk = *sendQueue_.front();
    std::int32_t length = 0;
    const std::uint8_t* data = chunk.Peek(length);
    if (length > 0) {
      const int sent = RealSend(data, length);
      if (!*alive) return;
      if (sent == 0) return;
      if (sent < 0) {
        const int error = ws::WSAGetLastError();
        if (error == ws::WSAEWOULDBLOCK) return;  // FD_WRITE goes on later
        if (ClosesConnection(error)) {
          closeInvoked_ = true;
          Close();
          if (!*alive) return;
          TriggerSessionClosed(static_cast<Word>(error));
          return;
        }
        lastError_ = error;
        ws::WSASetLastError(error);
        return SocketError("TryToSend failed");
      }
      chunk.Remove(sent);
      if (sent < length) return;
    }
    if (sendQueue_.size() > 1) {
      sendQueue_.erase(sendQueue_.begin());
      continue;
    }
    allSent_ = true;
    return;
  }
}

// ---- Waiting ----

void TCustomWSocket::MessagePump() {
  loop_.processMessages();
  if (MultiThreaded && loop_.quitRequested()) terminated_ = true;
}

void TCustomWSocket::Flush() {
  const AliveToken alive = alive_;
  while (*alive && hSocket_ != ws::INVALID_SOCKET && !allSent_) {
    TryToSend();
    if (!*alive || allSent_) return;
    loop_.waitForWork();
    MessagePump();
  }
}

void TCustomWSocket::WaitForClose() {
  // The close arrives as FD_CLOSE, which hands out what is still waiting before it closes.
  const AliveToken alive = alive_;
  loop_.pumpUntil([&] { return !*alive || hSocket_ == ws::INVALID_SOCKET || state_ == wsClosed; });
}

}  // namespace wendrel::net
