#pragma once

#include <functional>
#include <string>

#include "net/line_buffer_detail.h"
#include "net/socks_wsocket_detail.h"

namespace wendrel::net {

// Posted to the socket's own window when line mode changes while bytes are buffered.
inline constexpr unsigned WM_TRIGGER_DATA_AVAILABLE = platform::WM_USER + 20;

using TLineLimitEvent = std::function<void(TCustomWSocket& Sender, int RcvdLength, bool& ClearData)>;

// A socket that can cut what it receives into lines ending with LineEnd and hand them out one
// OnDataAvailable at a time (Receive then returns the line, its end included), with optional echo
// and terminal-style editing.
class TCustomLineWSocket : public TCustomSocksWSocket {
 public:
  using TCustomSocksWSocket::TCustomSocksWSocket;
  // Default longest unfinished line kept before OnLineLimitExceeded.
  static constexpr int kDefaultLineLimit = 65536;

  bool LineMode() const { return lineMode_; }
  void SetLineMode(bool value);
  std::string LineEnd = "\r\n";
  int LineLimit = kDefaultLineLimit;
  bool LineEcho = false;
  bool LineEdit = false;
  TLineLimitEvent OnLineLimitExceeded;

 protected:
  void WndProc(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) override;
  int GetRcvdCount() override;
  int DoRecv(void* Buf, int Len, int Flags) override;
  bool TriggerDataAvailable(Word Error) override;
  void TriggerSessionClosed(Word Error) override;
  virtual void TriggerLineLimitExceeded(int Count, bool& ClearData);

 private:
  bool LineModeActive() const { return lineMode_ && !LineEnd.empty() && SocksState() == socksData; }
  // Hands the pending line to OnDataAvailable until it is taken; false when the socket died.
  bool HandOutLine(std::size_t length);
  void HandOutLines();

  LineBuffer buffer_;
  bool lineMode_ = false;
  std::size_t lineLength_ = 0;  // bytes of the line being handed out
};

// A line socket that can wait, pumping messages, until a flag is set.
class TCustomSyncWSocket : public TCustomLineWSocket {
 public:
  using TCustomLineWSocket::TCustomLineWSocket;
  // Result of a wait that ended without its flag.
  static constexpr int kWaitFailed = 12001;

  int Timeout = 0;  // milliseconds, 0 = none

  // Pumps messages until Flag is set: 0, or kWaitFailed when the time-out passed or quit was asked.
  int WaitUntilReady(const bool& Flag);
  // Clears Flag, runs Step and waits for Flag.
  int Synchronize(const std::function<void()>& Step, bool& Flag);
};

}  // namespace wendrel::net
