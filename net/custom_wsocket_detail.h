#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/buffer_detail.h"
#include "platform/message_loop.h"
#include "platform/winsock.h"

namespace wendrel::net {

using Word = std::uint16_t;
using TSocket = platform::SOCKET;

enum TSocketState {
  wsInvalidState = 0,
  wsOpened = 1,
  wsBound = 2,
  wsConnecting = 3,
  wsConnected = 4,
  wsAccepting = 5,
  wsListening = 6,
  wsClosed = 7,
};

enum TSocketSendFlags { wsSendNormal = 0, wsSendUrgent = 1 };

enum TSocketLingerOnOff { wsLingerOff = 0, wsLingerOn = 1, wsLingerNoSet = 2 };

// TWSocketOptions is a set of these bits.
enum TWSocketOption : unsigned { wsoNoReceiveLoop = 1u << 0, wsoTcpNoDelay = 1u << 1 };
using TWSocketOptions = unsigned;

// Messages of the socket's hidden window.
inline constexpr unsigned WM_ASYNCSELECT = platform::WM_USER + 1;
inline constexpr unsigned WM_ASYNCGETHOSTBYNAME = platform::WM_USER + 2;
inline constexpr unsigned WM_ASYNCGETHOSTBYADDR = platform::WM_USER + 3;
inline constexpr unsigned WM_CLOSE_DELAYED = platform::WM_USER + 4;
inline constexpr unsigned WM_WSOCKET_RELEASE = platform::WM_USER + 5;
inline constexpr unsigned WM_TRIGGER_EXCEPTION = platform::WM_USER + 6;

class TCustomWSocket;

// Events; the first argument is always the sender.
using TDataAvailable = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TDataSent = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TSendData = std::function<void(TCustomWSocket& Sender, int BytesSent)>;
using TSessionClosed = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TSessionAvailable = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TSessionConnected = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TDnsLookupDone = std::function<void(TCustomWSocket& Sender, Word Error)>;
using TChangeState = std::function<void(TCustomWSocket& Sender, TSocketState OldState, TSocketState NewState)>;
using TBgExceptionEvent = std::function<void(TCustomWSocket& Sender, const std::exception& E, bool& CanClose)>;
using TNotifyEvent = std::function<void(TCustomWSocket& Sender)>;

// A non-blocking TCP/UDP socket driven by messages of the calling thread's message loop: network
// events and look-up answers arrive as messages to the socket's hidden window and become events.
//
// Every event is raised through a virtual Trigger operation, so a subclass can step in before the
// user sees it (a SOCKS layer answers TriggerSessionConnected with its handshake first). A socket
// may be destroyed by its owner inside any of its own events; it is not touched afterwards.
// Failures go to OnError when it is assigned (the caller then reads LastError and goes on), else
// they are raised as ESocketException. Exceptions inside message handling become OnBgException.
// The constructor runs this class's AssignDefaultValue; a subclass sets its own defaults in its
// own constructor as well.
class TCustomWSocket {
 public:
  // The socket's messages, timers and look-up answers run on this loop.
  explicit TCustomWSocket(platform::MessageLoop& loop = platform::MessageLoop::current());
  virtual ~TCustomWSocket();
  TCustomWSocket(const TCustomWSocket&) = delete;
  TCustomWSocket& operator=(const TCustomWSocket&) = delete;

  // Address, port and protocol: changed only while closed.
  const std::string& Addr() const { return addrStr_; }
  void SetAddr(const std::string& value);
  const std::string& Port() const { return portStr_; }
  void SetPort(const std::string& value) { SetRemotePort(value); }
  const std::string& Proto() const { return protoStr_; }
  virtual void SetProto(const std::string& value);
  const std::string& LocalAddr() const { return localAddr_; }
  void SetLocalAddr(const std::string& value);
  const std::string& LocalPort() const { return localPortStr_; }
  void SetLocalPort(const std::string& value);
  std::string PeerAddr() { return GetPeerAddr(); }
  std::string PeerPort() { return GetPeerPort(); }

  const std::string& DnsResult() const { return dnsResult_; }
  const std::vector<std::string>& DnsResultList() const { return dnsResultList_; }
  TSocketState State() const { return state_; }
  TSocket HSocket() const { return hSocket_; }
  std::int64_t ReadCount() const { return readCount_; }
  int RcvdCount() { return GetRcvdCount(); }
  int LastError() const { return lastError_; }
  bool AllSent() const { return allSent_; }
  bool Paused() const { return paused_; }
  bool Terminated() const { return terminated_; }
  platform::WindowId Handle() const { return window_; }
  platform::MessageLoop& Loop() const { return loop_; }
  int SendFlags() const;
  void SetSendFlags(int value);

  // Options read by Connect, Listen and Dup.
  std::int32_t BufSize = kSendChunkSize;
  TSocketLingerOnOff LingerOnOff = wsLingerOn;
  int LingerTimeout = 0;  // seconds
  bool MultiThreaded = false;
  bool MultiCast = false;
  std::string MultiCastAddrStr;
  int MultiCastIpTTL = 1;
  bool ReuseAddr = false;
  TWSocketOptions ComponentOptions = 0;
  int FlushTimeout = 60;  // kept for callers; no operation waits on it

  TSessionAvailable OnSessionAvailable;
  TSessionConnected OnSessionConnected;
  TSessionClosed OnSessionClosed;
  TChangeState OnChangeState;
  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSendData OnSendData;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

  virtual void Connect();
  virtual void Close();
  virtual void CloseDelayed();
  // Frees the socket from the message loop; only for a socket made with new that nobody else owns.
  virtual void Release();
  virtual void Abort();
  virtual void Flush();
  virtual void WaitForClose();
  virtual void Listen();
  virtual TSocket Accept();
  virtual int Receive(void* Buf, int Len);
  virtual std::string ReceiveStr();
  virtual int ReceiveFrom(void* Buf, int Len, sockaddr_in& From, int& FromLen);
  virtual int Send(const void* Data, int Len);
  virtual int SendTo(const sockaddr_in& Dest, int DestLen, const void* Data, int Len);
  virtual int SendStr(const std::string& Str);
  virtual void DnsLookup(const std::string& HostName);
  virtual void ReverseDnsLookup(const std::string& HostAddr);
  virtual void CancelDnsLookup();
  virtual std::string GetPeerAddr();
  virtual std::string GetPeerPort();
  virtual int GetPeerName(sockaddr_in& Name, int& NameLen);
  virtual std::string GetXPort();
  virtual std::string GetXAddr();
  virtual int GetSockName(sockaddr_in& Name, int& NameLen);
  virtual void Dup(TSocket NewHSocket);
  virtual void ShutDown(int How);
  virtual void Pause();
  virtual void Resume();
  virtual void MessagePump();

  // Size of each new chunk of the send queue.
  static constexpr std::int32_t kSendChunkSize = 1460;

 protected:
  // While it holds true the socket is alive; copy it before raising an event and test it after.
  using AliveToken = std::shared_ptr<const bool>;
  AliveToken Alive() const { return alive_; }

  virtual void WndProc(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);
  virtual void AllocateSocketHWnd();
  virtual void DeallocateSocketHWnd();
  virtual void AssignDefaultValue();
  virtual void InternalClose(bool Shut, Word Error);
  virtual void SetRemotePort(const std::string& value);
  virtual int GetRcvdCount();
  virtual void BindSocket();
  virtual int RealSend(const void* Data, int Len);
  virtual void RaiseException(const std::string& Msg);
  virtual void TriggerBgException(const std::exception& E);
  // Returns whether a handler is assigned.
  virtual bool TriggerDataAvailable(Word Error);
  virtual void TriggerSessionAvailable(Word Error);
  virtual void TriggerSessionConnected(Word Error);
  virtual void TriggerSessionClosed(Word Error);
  virtual void TriggerDataSent(Word Error);
  virtual void TriggerChangeState(TSocketState OldState, TSocketState NewState);
  virtual void TriggerDNSLookupDone(Word Error);
  virtual void TriggerError();
  virtual int DoRecv(void* Buf, int Len, int Flags);
  virtual int DoRecvFrom(void* Buf, int Len, int Flags, sockaddr_in& From, int& FromLen);

  void ChangeState(TSocketState NewState);
  // Reports the last platform error of FuncName (closing first on a reset or lost connection).
  void SocketError(const std::string& FuncName);
  void SetLastError(int error) { lastError_ = error; }
  void TryToSend();
  void PutDataInSendBuffer(const void* Data, int Len);
  void DeleteBufferedData();
  // Hands out what is waiting to OnDataAvailable (or drops it when nobody listens), up to a bound per
  // dispatch and only while the socket is not paused; true when it stopped with data still waiting.
  bool ASyncReceive(Word Error, TWSocketOptions Options);
  void SetLingerOption();
  bool Destroying() const { return destroying_; }

  // Address record for connect, bind, sendto and accept; *Resolved tell what Connect may reuse.
  sockaddr_in sin_{};
  std::string addrStr_;
  bool addrAssigned_ = false;
  bool addrResolved_ = false;
  std::string portStr_;
  bool portAssigned_ = false;
  bool portResolved_ = false;
  std::string protoStr_ = "tcp";
  int proto_ = IPPROTO_TCP;
  bool protoAssigned_ = true;
  bool protoResolved_ = false;
  std::string localPortStr_ = "0";
  std::uint16_t localPortNum_ = 0;
  bool localPortResolved_ = false;
  std::string localAddr_ = "0.0.0.0";
  int type_ = SOCK_STREAM;
  TSocket hSocket_ = platform::INVALID_SOCKET;
  long selectEvent_ = 0;

 private:
  void HandleWindowMessage(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam);
  void HandleSelectEvent(TSocket socket, long event, Word error);
  void HandleLookupDone(std::uintptr_t task, std::intptr_t lparam, bool reverse);
  // Keeps the one-shot events among event for Resume.
  void HoldWhilePaused(long event, Word error);
  void FailConnectBeforeSocket(int error, const std::string& text);
  void FailConnectWithSocket(const std::string& funcName);
  void ResolveForConnect();
  bool ApplyOption(int level, int option, int value);
  // Counts what a receive call handed out, or keeps its error for LastError; returns got.
  int CountReceived(int got);
  // Raises text, then reports the look-up done with WSAEINVAL unless the handler freed the socket.
  void RefuseLookup(const std::string& text);
  // Loads the socket library and forgets a pending look-up and its answers: a new look-up
  // replaces a pending one quietly, its answer is simply never delivered.
  void DropPendingLookup();

  platform::MessageLoop& loop_;
  platform::WindowId window_ = platform::kNoWindow;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool destroying_ = false;

  std::vector<std::unique_ptr<TBuffer>> sendQueue_;
  bool allSent_ = true;
  int sendFlags_ = wsSendNormal;
  int lastError_ = 0;
  TSocketState state_ = wsClosed;
  std::int64_t readCount_ = 0;    // bytes received on this connection; more than 2 GiB fit
  std::uint64_t bytesTaken_ = 0;  // every byte Receive has handed out; never reset
  bool paused_ = false;
  // One-shot events (connect, write, close) that arrived during a pause, handed out on Resume.
  std::vector<std::pair<long, Word>> heldWhilePaused_;
  bool closeInvoked_ = false;
  bool terminated_ = false;

  std::string dnsResult_;
  std::vector<std::string> dnsResultList_;
  platform::HostEnt hostEntry_;
  platform::AsyncTask dnsTask_ = 0;
};

}  // namespace wendrel::net
