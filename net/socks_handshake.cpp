/*
 * Runs the client side of a SOCKS 4, 4A or 5 handshake as a state machine driven by Start, Receive
 * and ConnectionClosed. Incoming bytes collect in reply_, so a reply split across reads is parsed
 * only once whole, and state_ picks its parser. For SOCKS 5 the order is method greeting, then an
 * optional user/password exchange, then the connect request and its reply. SOCKS 4 and 4A send the
 * request at once. Fail records a code and text, returns to socksData and drops buffered bytes.
 * Connected leaves any bytes behind the reply as Leftover.
 */
#include "net/socks_handshake_detail.h"

#include <arpa/inet.h>

#include <utility>

namespace wendrel::net {

namespace {

constexpr std::uint8_t kSocks5Version = 5;
constexpr std::uint8_t kSocks4Version = 4;
constexpr std::uint8_t kUserPassVersion = 1;
constexpr std::uint8_t kMethodNone = 0;
constexpr std::uint8_t kMethodUserPass = 2;
constexpr std::uint8_t kCommandConnect = 1;
constexpr std::uint8_t kAddressIpv4 = 1;
constexpr std::uint8_t kAddressName = 3;
constexpr std::uint8_t kAddressIpv6 = 4;
constexpr std::size_t kSocks4ReplySize = 8;
// A length byte carries each name, user code and password of SOCKS 5.
constexpr std::size_t kMaxFieldBytes = 255;

// Maps a server reply byte to the error code and text reported for it.
struct ReplyText {
  int reply;
  int code;
  const char* text;
};

// SOCKS 5 replies 1 to 8 map to 20004 to 20011, which lie inside the range IsSocksError accepts.
constexpr ReplyText kSocks5Replies[] = {
    {1, 20004, "general SOCKS server failure"}, {2, 20005, "connection not allowed by ruleset"},
    {3, 20006, "network unreachable"},          {4, 20007, "host unreachable"},
    {5, 20008, "connection refused"},           {6, 20009, "time to live expired"},
    {7, 20010, "command not supported"},        {8, 20011, "address type not supported"},
};

constexpr ReplyText kSocks4Replies[] = {
    {91, kSocksRequestRejected, "request rejected or failed"},
    {92, 20008, "connection refused"},
    {93, kSocksAuthFailed, "authentification failed"},
};

template <std::size_t N>
const ReplyText* FindReply(const ReplyText (&table)[N], int reply) {
  for (const auto& entry : table)
    if (entry.reply == reply) return &entry;
  return nullptr;
}

std::uint8_t ByteAt(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Big-endian: port 1080 (0x0438) is sent as 0x04 then 0x38.
void PutPort(std::string& out, std::uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

}  // namespace

SocksHandshake::SocksHandshake(SocksRequest request, Hooks hooks)
    : request_(std::move(request)), hooks_(std::move(hooks)) {}

SocksHandshake::Outcome SocksHandshake::Fail(int code, std::string msg) {
  errorCode_ = code;
  errorMsg_ = std::move(msg);
  state_ = socksData;
  reply_.clear();
  return Outcome::Failed;
}

SocksHandshake::Outcome SocksHandshake::Start() {
  reply_.clear();
  // Levels other than "5" have no method negotiation.
  if (request_.Level != "5") return SendRequest();
  method_ = request_.Authentication == socksAuthenticateUsercode ? kMethodUserPass : kMethodNone;
  state_ = socksNegociateMethods;
  // The greeting offers exactly one method: version 5, a count of 1, then the method.
  hooks_.Send(std::string{static_cast<char>(kSocks5Version), 1, static_cast<char>(method_)});
  return Outcome::Pending;
}

SocksHandshake::Outcome SocksHandshake::SendRequest() {
  state_ = socksConnect;
  const std::string& host = request_.Host;
  std::string out;
  if (request_.Level == "5") {
    if (host.empty() || host.size() > kMaxFieldBytes)
      return Fail(kSocksProtocolError, "socks target address empty or longer than 255 bytes");
    // Version, CONNECT, reserved 0, name address type and length byte. The target always travels
    // as a name, even when it is numeric.
    out = {static_cast<char>(kSocks5Version), static_cast<char>(kCommandConnect), 0, static_cast<char>(kAddressName),
           static_cast<char>(host.size())};
    out += host;
    PutPort(out, request_.Port);
  } else {
    const bool named = request_.Level == "4A";
    const std::string& user = request_.Usercode;
    // The user code and the 4A host name end at a NUL byte.
    if (user.size() > kMaxFieldBytes || user.find('\0') != std::string::npos ||
        (named && (host.empty() || host.size() > kMaxFieldBytes || host.find('\0') != std::string::npos)))
      return Fail(kSocksProtocolError, "socks user code or address invalid or longer than 255 bytes");
    out = {static_cast<char>(kSocks4Version), static_cast<char>(kCommandConnect)};
    PutPort(out, request_.Port);
    if (named) {
      out += std::string{0, 0, 0, 1};
    } else {
      // Ipv4 is already in network order, so its bytes go out as they stand.
      for (const auto b : request_.Ipv4) out += static_cast<char>(b);
    }
    out += user;
    out += '\0';
    if (named) {
      out += host;
      out += '\0';
    }
  }
  hooks_.Send(out);
  return Outcome::Pending;
}

SocksHandshake::Outcome SocksHandshake::Receive(std::string_view bytes) {
  reply_.append(bytes);
  switch (state_) {
    case socksNegociateMethods: return OnMethodReply();
    case socksAuthenticate: return OnAuthReply();
    // Both levels share socksConnect, and Level picks the reply parser.
    case socksConnect: return request_.Level == "5" ? OnSocks5Reply() : OnSocks4Reply();
    case socksData: break;
  }
  // Bytes arriving in socksData, after success or failure, have no parser.
  return Fail(kSocksInternalError, "internal error");
}

SocksHandshake::Outcome SocksHandshake::ConnectionClosed() {
  // A hang-up while the credentials are checked is treated as a refusal of them.
  if (state_ == socksAuthenticate) {
    hooks_.AuthState(socksAuthFailure);
    return Fail(kSocksAuthFailed, "socks authentication failed");
  }
  return Fail(kSocksProtocolError, "connection closed by socks server during the handshake");
}

SocksHandshake::Outcome SocksHandshake::OnMethodReply() {
  if (reply_.size() < 2) return Outcome::Pending;
  if (ByteAt(reply_, 0) != kSocks5Version) return Fail(kSocksVersionError, "socks version error");
  const std::uint8_t chosen = ByteAt(reply_, 1);
  // Only the 2-byte method reply is consumed. Any later bytes are kept for the next parser.
  reply_.erase(0, 2);
  if (chosen == kMethodNone) {
    // The user/password method was offered, but the server needs none. This is reported as
    // socksAuthNotRequired.
    if (method_ == kMethodUserPass) hooks_.AuthState(socksAuthNotRequired);
    const Outcome sent = SendRequest();
    return sent == Outcome::Pending && !reply_.empty() ? OnSocks5Reply() : sent;
  }
  // Fails when the server picks any method other than the one offered, including a refusal of all.
  if (chosen != kMethodUserPass || method_ != kMethodUserPass)
    return Fail(kSocksMethodNotAcceptable, "authentification method not acceptable");

  state_ = socksAuthenticate;
  hooks_.AuthState(socksAuthStart);
  const std::string& user = request_.Usercode;
  const std::string& pass = request_.Password;
  if (user.size() > kMaxFieldBytes || pass.size() > kMaxFieldBytes)
    return Fail(kSocksProtocolError, "socks user code or password longer than 255 bytes");
  std::string out{static_cast<char>(kUserPassVersion), static_cast<char>(user.size())};
  out += user;
  out += static_cast<char>(pass.size());
  out += pass;
  hooks_.Send(out);
  return reply_.empty() ? Outcome::Pending : OnAuthReply();
}

SocksHandshake::Outcome SocksHandshake::OnAuthReply() {
  if (reply_.empty()) return Outcome::Pending;
  // The version byte is judged first, so a wrong server fails as soon as one byte is in.
  if (ByteAt(reply_, 0) != kUserPassVersion) return Fail(kSocksVersionError, "socks version error");
  if (reply_.size() < 2) return Outcome::Pending;
  // No request has been sent yet, so any byte beyond the 2-byte status is not part of this reply.
  if (reply_.size() > 2) return Fail(kSocksProtocolError, "too much data availaible");
  if (ByteAt(reply_, 1) != 0) {
    hooks_.AuthState(socksAuthFailure);
    return Fail(kSocksAuthFailed, "socks authentication failed");
  }
  reply_.clear();
  hooks_.AuthState(socksAuthSuccess);
  return SendRequest();
}

SocksHandshake::Outcome SocksHandshake::OnSocks4Reply() {
  // The SOCKS 4 reply is always 8 bytes: 0, status, 2 port bytes, 4 address bytes.
  if (reply_.size() < kSocks4ReplySize) return Outcome::Pending;
  if (ByteAt(reply_, 0) != 0) return Fail(kSocksVersionError, "socks version error");
  const int code = ByteAt(reply_, 1);
  // 90 is the only status that grants the request.
  if (code != 90) {
    if (const ReplyText* known = FindReply(kSocks4Replies, code)) return Fail(known->code, known->text);
    return Fail(kSocksUnassignedError, "unassigned error #" + std::to_string(code));
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, reply_.data() + 4, text, sizeof text);
  boundAddr_ = text;
  // For example, port bytes 0x1F 0x90 give "8080".
  boundPort_ = std::to_string(ByteAt(reply_, 2) << 8 | ByteAt(reply_, 3));
  reply_.erase(0, kSocks4ReplySize);
  state_ = socksData;
  return Outcome::Connected;
}

SocksHandshake::Outcome SocksHandshake::OnSocks5Reply() {
  // The version and the reply code are judged as soon as they are in: a server may close right
  // after a short error reply.
  if (reply_.empty()) return Outcome::Pending;
  if (ByteAt(reply_, 0) != kSocks5Version) return Fail(kSocksVersionError, "socks version error");
  if (reply_.size() < 2) return Outcome::Pending;
  const int code = ByteAt(reply_, 1);
  if (code != 0) {
    if (const ReplyText* known = FindReply(kSocks5Replies, code)) return Fail(known->code, known->text);
    return Fail(kSocksUnassignedError, "unassigned error #" + std::to_string(code));
  }
  if (reply_.size() < 5) return Outcome::Pending;
  std::size_t size = 0;
  // The total is the 4-byte header, the address and 2 port bytes. A name of length 11 gives 4 + 1
  // + 11 + 2 = 18.
  switch (ByteAt(reply_, 3)) {
    case kAddressIpv4: size = 4 + 4 + 2; break;
    case kAddressName: size = 4 + 1 + ByteAt(reply_, 4) + 2; break;
    case kAddressIpv6: size = 4 + 16 + 2; break;
    // An unknown address type is reported with the same code as reply 8.
    default: return Fail(20011, "address type not supported");
  }
  if (reply_.size() < size) return Outcome::Pending;
  const std::uint8_t type = ByteAt(reply_, 3);
  if (type == kAddressName) {
    boundAddr_ = reply_.substr(5, ByteAt(reply_, 4));
  } else {
    char text[INET6_ADDRSTRLEN];
    inet_ntop(type == kAddressIpv4 ? AF_INET : AF_INET6, reply_.data() + 4, text, sizeof text);
    boundAddr_ = text;
  }
  // The port always takes the last two bytes of the reply.
  boundPort_ = std::to_string(ByteAt(reply_, size - 2) << 8 | ByteAt(reply_, size - 1));
  reply_.erase(0, size);
  state_ = socksData;
  return Outcome::Connected;
}

}  // namespace wendrel::net
