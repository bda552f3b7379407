/*
 * Cuts received bytes into lines and hands them out one by one. In line mode, TriggerDataAvailable
 * reads the raw bytes into buffer_, optionally edits and echoes them, and HandOutLines sets
 * lineLength_ to each complete line. GetRcvdCount and DoRecv, called from OnDataAvailable, then
 * serve only that line. Outside line mode, bytes still buffered are served whole before the base
 * socket is read. TCustomSyncWSocket pumps the message loop until a flag is set.
 */
#include "net/line_wsocket_detail.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wendrel::net {

namespace {

// Bytes read when the platform reports none waiting (a close still has to be seen).
constexpr int kMinRead = 255;
constexpr std::uintptr_t kSyncTimerId = 1;

}  // namespace

void TCustomLineWSocket::SetLineMode(bool value) {
  if (value == lineMode_) return;
  lineMode_ = value;
  // Without this, bytes buffered in the old mode would wait for more data to arrive. The posted
  // message hands them out later in the new mode.
  if (!buffer_.Empty() || lineLength_ > 0) Loop().postMessage(Handle(), WM_TRIGGER_DATA_AVAILABLE);
}

void TCustomLineWSocket::WndProc(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (Msg != WM_TRIGGER_DATA_AVAILABLE) return TCustomSocksWSocket::WndProc(Msg, WParam, LParam);
  if (LineModeActive()) return HandOutLines();
  const AliveToken alive = Alive();
  // Stops as soon as a handler leaves the buffer as it was, so a handler that reads nothing
  // cannot keep the loop busy.
  while (*alive && !buffer_.Empty() && OnDataAvailable) {
    const std::size_t before = buffer_.Size();
    OnDataAvailable(*this, 0);
    // Re-checked after the handler, which may have destroyed the socket.
    if (*alive && buffer_.Size() == before) break;
  }
}

int TCustomLineWSocket::GetRcvdCount() {
  if (lineLength_ > 0) return static_cast<int>(lineLength_);
  if (!lineMode_ && !buffer_.Empty()) return static_cast<int>(buffer_.Size());
  return TCustomSocksWSocket::GetRcvdCount();
}

int TCustomLineWSocket::DoRecv(void* Buf, int Len, int Flags) {
  // In line mode with no line pending, buffered bytes are an unfinished line and are not served,
  // so the base socket is read.
  std::size_t available = lineLength_ > 0 ? lineLength_ : (!lineMode_ ? buffer_.Size() : 0);
  if (available == 0 || Len <= 0) return TCustomSocksWSocket::DoRecv(Buf, Len, Flags);
  const std::size_t count = std::min(available, static_cast<std::size_t>(Len));
  std::memcpy(Buf, buffer_.Data().data(), count);
  buffer_.Take(count);
  // Partial reads shrink the pending line; for example, a 10-byte line read with Len 4 leaves 6
  // bytes.
  if (lineLength_ > 0) lineLength_ -= count;
  return static_cast<int>(count);
}

void TCustomLineWSocket::TriggerLineLimitExceeded(int Count, bool& ClearData) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(*this, Count, ClearData);
}

bool TCustomLineWSocket::HandOutLine(std::size_t length) {
  const AliveToken alive = Alive();
  lineLength_ = length;
  // A handler may read one line in several calls. The loop stops when a call takes nothing or
  // turns line mode off.
  while (lineMode_ && lineLength_ > 0 && OnDataAvailable) {
    const std::size_t before = lineLength_;
    OnDataAvailable(*this, 0);
    if (!*alive) return false;
    if (lineLength_ == before) break;  // the handler did not take it
  }
  if (lineLength_ > 0) {
    // Nobody took the line (or line mode went off without reading it): it is dropped.
    if (lineMode_) buffer_.Take(lineLength_);
    lineLength_ = 0;
  }
  return true;
}

void TCustomLineWSocket::HandOutLines() {
  // The search runs again after each line because Take reset the scan. It stops if a handler
  // turned line mode off.
  for (std::size_t length = buffer_.FindLine(LineEnd); length > 0 && LineModeActive();
       length = buffer_.FindLine(LineEnd)) {
    if (!HandOutLine(length)) return;
  }
}

bool TCustomLineWSocket::TriggerDataAvailable(Word Error) {
  if (!LineModeActive()) return TCustomSocksWSocket::TriggerDataAvailable(Error);
  int waiting = TCustomSocksWSocket::GetRcvdCount();
  if (waiting < 0) return true;
  if (waiting == 0) waiting = kMinRead;
  std::vector<char> bytes(static_cast<std::size_t>(waiting));
  const int count = TCustomSocksWSocket::DoRecv(bytes.data(), waiting, 0);
  if (count <= 0) {
    // WSAEWOULDBLOCK only means nothing was waiting.
    if (count < 0 && platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) SetLastError(platform::WSAGetLastError());
    return true;
  }
  const std::size_t before = buffer_.Size();
  buffer_.Append(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
  const AliveToken alive = Alive();
  // Without editing, the new bytes are echoed as received. With editing, what the user sees is
  // echoed, including "\b \b" for each erased byte.
  if (LineEdit || LineEcho) {
    std::string echo;
    if (LineEdit) {
      EditLine(buffer_.Data(), before, LineEcho, echo);
    } else {
      echo = buffer_.Data().substr(before);
    }
    if (!echo.empty()) Send(echo.data(), static_cast<int>(echo.size()));
    if (!*alive) return true;
  }
  HandOutLines();
  if (!*alive) return true;
  // This is checked after complete lines are handed out, so only the unfinished rest counts. For
  // example, with LineLimit 65536, 70000 bytes without LineEnd trigger the event with Count 70000.
  // The handler may keep the bytes by setting ClearData to false.
  if (LineLimit >= 1 && buffer_.Size() > static_cast<std::size_t>(LineLimit)) {
    bool clearData = true;
    TriggerLineLimitExceeded(static_cast<int>(buffer_.Size()), clearData);
    if (*alive && clearData) buffer_.Clear();
  }
  return true;
}

void TCustomLineWSocket::TriggerSessionClosed(Word Error) {
  if (LineModeActive() && !buffer_.Empty()) {
    HandOutLines();
    // The last line may lack its end; it is handed out all the same.
    if (!buffer_.Empty() && LineModeActive() && !HandOutLine(buffer_.Size())) return;
  }
  // Leftover bytes and any pending line are dropped before the close reaches the base class.
  buffer_.Clear();
  lineLength_ = 0;
  TCustomSocksWSocket::TriggerSessionClosed(Error);
}

int TCustomSyncWSocket::WaitUntilReady(const bool& Flag) {
  platform::MessageLoop& loop = Loop();
  const bool timed = Timeout > 0;
  const auto deadline = platform::Clock::now() + std::chrono::milliseconds(Timeout);
  // The timer only wakes the pump so that the deadline is seen; its ticks are ignored.
  if (timed) loop.setTimer(Handle(), kSyncTimerId, std::chrono::milliseconds(Timeout));
  const AliveToken alive = Alive();
  // The deadline is tested inside the predicate. The predicate also ends the wait when the socket
  // is gone.
  const bool done = loop.pumpUntil([&] { return !*alive || Flag || (timed && platform::Clock::now() >= deadline); });
  if (*alive && timed) loop.killTimer(Handle(), kSyncTimerId);
  // 0 only when the pump finished, the socket lives and Flag is set.
  return done && *alive && Flag ? 0 : kWaitFailed;
}

int TCustomSyncWSocket::Synchronize(const std::function<void()>& Step, bool& Flag) {
  // Cleared first so a Flag left set by an earlier operation cannot end this wait at once.
  Flag = false;
  Step();
  return WaitUntilReady(Flag);
}

}  // namespace wendrel::net
