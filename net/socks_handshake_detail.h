#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wendrel::net {

enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksState { socksData = 0, socksNegociateMethods = 1, socksAuthenticate = 2, socksConnect = 3 };
enum TSocksAuthState { socksAuthStart = 0, socksAuthSuccess = 1, socksAuthFailure = 2, socksAuthNotRequired = 3 };

// SOCKS error codes reported through OnSocksError and OnSessionConnected.
inline constexpr int kSocksProtocolError = 20001;
inline constexpr int kSocksVersionError = 20002;
inline constexpr int kSocksMethodNotAcceptable = 20003;
inline constexpr int kSocksUnassignedError = 20012;
inline constexpr int kSocksInternalError = 20013;
inline constexpr int kSocksAuthFailed = 20015;
inline constexpr int kSocksRequestRejected = 20016;

// True for the codes above and the SOCKS 5 reply codes between them.
constexpr bool IsSocksError(int code) { return code >= kSocksProtocolError && code <= kSocksRequestRejected; }

// Longest SOCKS 5 reply: header, a 255-byte host name with its length byte, the port.
inline constexpr std::size_t kSocks5ReplyMax = 4 + 1 + 255 + 2;

// What one SOCKS connection asks for.
struct SocksRequest {
  std::string Level = "5";  // "4", "4A" or "5"
  TSocksAuthentication Authentication = socksNoAuthentication;
  std::string Usercode;
  std::string Password;
  std::string Host;                    // the target as given (sent by name for 4A and 5)
  std::array<std::uint8_t, 4> Ipv4{};  // the target's address for level 4, network order
  std::uint16_t Port = 0;              // the target port
};

// The client side of a SOCKS 4, 4A or 5 handshake, free of any socket: it is told what arrives
// and says what to send through its hooks.
class SocksHandshake {
 public:
  enum class Outcome { Pending, Connected, Failed };

  struct Hooks {
    std::function<void(std::string_view bytes)> Send;
    std::function<void(TSocksAuthState)> AuthState;
  };

  SocksHandshake(SocksRequest request, Hooks hooks);

  // The connection to the SOCKS server stands: sends the greeting (5) or the request (4, 4A).
  Outcome Start();
  // Bytes from the server. Once Connected, Leftover() holds what came behind the reply.
  Outcome Receive(std::string_view bytes);
  // The server closed the connection before the handshake ended.
  Outcome ConnectionClosed();

  TSocksState State() const { return state_; }
  int ErrorCode() const { return errorCode_; }
  const std::string& ErrorMsg() const { return errorMsg_; }
  const std::string& Leftover() const { return reply_; }
  const std::string& BoundAddr() const { return boundAddr_; }
  const std::string& BoundPort() const { return boundPort_; }

 private:
  Outcome Fail(int code, std::string msg);
  Outcome SendRequest();
  Outcome OnMethodReply();
  Outcome OnAuthReply();
  Outcome OnSocks4Reply();
  Outcome OnSocks5Reply();

  SocksRequest request_;
  Hooks hooks_;
  TSocksState state_ = socksData;
  std::uint8_t method_ = 0;
  std::string reply_;
  int errorCode_ = 0;
  std::string errorMsg_;
  std::string boundAddr_;
  std::string boundPort_;
};

}  // namespace wendrel::net
