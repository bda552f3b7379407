#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/custom_wsocket_detail.h"
#include "net/socks_handshake_detail.h"

namespace wendrel::net {

class TCustomSocksWSocket;

using TSocksErrorEvent = std::function<void(TCustomWSocket& Sender, int Error, const std::string& Msg)>;
using TSocksAuthStateEvent = std::function<void(TCustomWSocket& Sender, TSocksAuthState AuthState)>;

// A socket whose Connect can go through a SOCKS 4, 4A or 5 server: the whole handshake runs before
// the user sees OnSessionConnected, and bytes that came behind the server's reply are handed out
// first. A failed handshake reports OnSocksError, then OnSessionConnected with the SOCKS error
// code, and closes the connection; it never raises.
class TCustomSocksWSocket : public TCustomWSocket {
 public:
  using TCustomWSocket::TCustomWSocket;
  const std::string& SocksServer() const { return socksServer_; }
  void SetSocksServer(const std::string& value);
  const std::string& SocksPort() const { return socksPort_; }
  void SetSocksPort(const std::string& value);
  const std::string& SocksLevel() const { return socksLevel_; }
  // "4", "4A" (or "4a") or "5".
  void SetSocksLevel(const std::string& value);
  std::string SocksUsercode;
  std::string SocksPassword;
  TSocksAuthentication SocksAuthentication = socksNoAuthentication;
  TSocksState SocksState() const { return socksState_; }
  // Address and port the SOCKS server reported for the connection.
  const std::string& SocksBoundAddr() const { return boundAddr_; }
  const std::string& SocksBoundPort() const { return boundPort_; }

  TSocksErrorEvent OnSocksError;
  TSessionConnected OnSocksConnected;
  TSocksAuthStateEvent OnSocksAuthState;

  void Connect() override;
  void Listen() override;

 protected:
  void AssignDefaultValue() override;
  void TriggerSessionConnected(Word Error) override;
  void TriggerSessionClosed(Word Error) override;
  bool TriggerDataAvailable(Word Error) override;
  int GetRcvdCount() override;
  int DoRecv(void* Buf, int Len, int Flags) override;

  virtual void TriggerSocksConnected(Word Error);
  virtual void TriggerSocksError(int Error, const std::string& Msg);
  virtual void TriggerSocksAuthState(TSocksAuthState AuthState);

 private:
  void HandleOutcome(SocksHandshake::Outcome outcome);
  void DataAvailableError(int code, const std::string& msg);

  std::string socksServer_;
  std::string socksPort_;
  std::string socksLevel_ = "5";
  TSocksState socksState_ = socksData;
  std::unique_ptr<SocksHandshake> handshake_;
  std::string targetAddr_;
  std::uint16_t targetPort_ = 0;
  bool resolvedForSocks_ = false;  // the address record holds the SOCKS server, not Addr:Port
  std::string pending_;            // bytes that came behind the server's reply
  std::string boundAddr_;
  std::string boundPort_;
};

}  // namespace wendrel::net
