#include "net/socks_handshake.h"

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

struct ReplyText {
  int reply;
  int code;
  const char* text;
};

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
const ReplyText* findReply(const ReplyText (&table)[N], int reply) {
  for (const auto& entry : table)
    if (entry.reply == reply) return &entry;
  return nullptr;
}

std::uint8_t byteAt(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

void putPort(std::string& out, std::uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

}  // namespace

SocksHandshake::SocksHandshake(SocksRequest request, Hooks hooks)
    : request_(std::move(request)), hooks_(std::move(hooks)) {}

SocksHandshake::Outcome SocksHandshake::fail(int code, std::string msg) {
  errorCode_ = code;
  errorMsg_ = std::move(msg);
  state_ = socksData;
  reply_.clear();
  return Outcome::Failed;
}

SocksHandshake::Outcome SocksHandshake::Start() {
  reply_.clear();
  if (request_.Level != "5") return sendRequest();
  method_ = request_.Authentication == socksAuthenticateUsercode ? kMethodUserPass : kMethodNone;
  state_ = socksNegociateMethods;
  hooks_.Send(std::string{static_cast<char>(kSocks5Version), 1, static_cast<char>(method_)});
  return Outcome::Pending;
}

SocksHandshake::Outcome SocksHandshake::sendRequest() {
  state_ = socksConnect;
  const std::string& host = request_.Host;
  std::string out;
  if (request_.Level == "5") {
    if (host.empty() || host.size() > kMaxFieldBytes)
      return fail(kSocksProtocolError, "socks target address empty or longer than 255 bytes");
    out = {static_cast<char>(kSocks5Version), static_cast<char>(kCommandConnect), 0, static_cast<char>(kAddressName),
           static_cast<char>(host.size())};
    out += host;
    putPort(out, request_.Port);
  } else {
    const bool named = request_.Level == "4A";
    const std::string& user = request_.Usercode;
    // The user code and the 4A host name end at a NUL byte.
    if (user.size() > kMaxFieldBytes || user.find('\0') != std::string::npos ||
        (named && (host.empty() || host.size() > kMaxFieldBytes || host.find('\0') != std::string::npos)))
      return fail(kSocksProtocolError, "socks user code or address invalid or longer than 255 bytes");
    out = {static_cast<char>(kSocks4Version), static_cast<char>(kCommandConnect)};
    putPort(out, request_.Port);
    if (named) {
      out += std::string{0, 0, 0, 1};
    } else {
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
    case socksNegociateMethods:
      return onMethodReply();
    case socksAuthenticate:
      return onAuthReply();
    case socksConnect:
      return request_.Level == "5" ? onSocks5Reply() : onSocks4Reply();
    case socksData:
      break;
  }
  return fail(kSocksInternalError, "internal error");
}

SocksHandshake::Outcome SocksHandshake::ConnectionClosed() {
  if (state_ == socksAuthenticate) {
    hooks_.AuthState(socksAuthFailure);
    return fail(kSocksAuthFailed, "socks authentication failed");
  }
  return fail(kSocksProtocolError, "connection closed by socks server during the handshake");
}

SocksHandshake::Outcome SocksHandshake::onMethodReply() {
  if (reply_.size() < 2) return Outcome::Pending;
  if (byteAt(reply_, 0) != kSocks5Version) return fail(kSocksVersionError, "socks version error");
  const std::uint8_t chosen = byteAt(reply_, 1);
  reply_.erase(0, 2);
  if (chosen == kMethodNone) {
    if (method_ == kMethodUserPass) hooks_.AuthState(socksAuthNotRequired);
    const Outcome sent = sendRequest();
    return sent == Outcome::Pending && !reply_.empty() ? onSocks5Reply() : sent;
  }
  if (chosen != kMethodUserPass || method_ != kMethodUserPass)
    return fail(kSocksMethodNotAcceptable, "authentification method not acceptable");

  state_ = socksAuthenticate;
  hooks_.AuthState(socksAuthStart);
  const std::string& user = request_.Usercode;
  const std::string& pass = request_.Password;
  if (user.size() > kMaxFieldBytes || pass.size() > kMaxFieldBytes)
    return fail(kSocksProtocolError, "socks user code or password longer than 255 bytes");
  std::string out{static_cast<char>(kUserPassVersion), static_cast<char>(user.size())};
  out += user;
  out += static_cast<char>(pass.size());
  out += pass;
  hooks_.Send(out);
  return reply_.empty() ? Outcome::Pending : onAuthReply();
}

SocksHandshake::Outcome SocksHandshake::onAuthReply() {
  if (reply_.empty()) return Outcome::Pending;
  if (byteAt(reply_, 0) != kUserPassVersion) return fail(kSocksVersionError, "socks version error");
  if (reply_.size() < 2) return Outcome::Pending;
  if (reply_.size() > 2) return fail(kSocksProtocolError, "too much data availaible");
  if (byteAt(reply_, 1) != 0) {
    hooks_.AuthState(socksAuthFailure);
    return fail(kSocksAuthFailed, "socks authentication failed");
  }
  reply_.clear();
  hooks_.AuthState(socksAuthSuccess);
  return sendRequest();
}

SocksHandshake::Outcome SocksHandshake::onSocks4Reply() {
  if (reply_.size() < kSocks4ReplySize) return Outcome::Pending;
  if (byteAt(reply_, 0) != 0) return fail(kSocksVersionError, "socks version error");
  const int code = byteAt(reply_, 1);
  if (code != 90) {
    if (const ReplyText* known = findReply(kSocks4Replies, code)) return fail(known->code, known->text);
    return fail(kSocksUnassignedError, "unassigned error #" + std::to_string(code));
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, reply_.data() + 4, text, sizeof text);
  boundAddr_ = text;
  boundPort_ = std::to_string(byteAt(reply_, 2) << 8 | byteAt(reply_, 3));
  reply_.erase(0, kSocks4ReplySize);
  state_ = socksData;
  return Outcome::Connected;
}

SocksHandshake::Outcome SocksHandshake::onSocks5Reply() {
  // The version and the reply code are judged as soon as they are in: a server may close right
  // after a short error reply.
  if (reply_.empty()) return Outcome::Pending;
  if (byteAt(reply_, 0) != kSocks5Version) return fail(kSocksVersionError, "socks version error");
  if (reply_.size() < 2) return Outcome::Pending;
  const int code = byteAt(reply_, 1);
  if (code != 0) {
    if (const ReplyText* known = findReply(kSocks5Replies, code)) return fail(known->code, known->text);
    return fail(kSocksUnassignedError, "unassigned error #" + std::to_string(code));
  }
  if (reply_.size() < 5) return Outcome::Pending;
  std::size_t size = 0;
  switch (byteAt(reply_, 3)) {
    case kAddressIpv4: size = 4 + 4 + 2; break;
    case kAddressName: size = 4 + 1 + byteAt(reply_, 4) + 2; break;
    case kAddressIpv6: size = 4 + 16 + 2; break;
    default: return fail(20011, "address type not supported");
  }
  if (reply_.size() < size) return Outcome::Pending;
  const std::uint8_t type = byteAt(reply_, 3);
  if (type == kAddressName) {
    boundAddr_ = reply_.substr(5, byteAt(reply_, 4));
  } else {
    char text[INET6_ADDRSTRLEN];
    inet_ntop(type == kAddressIpv4 ? AF_INET : AF_INET6, reply_.data() + 4, text, sizeof text);
    boundAddr_ = text;
  }
  boundPort_ = std::to_string(byteAt(reply_, size - 2) << 8 | byteAt(reply_, size - 1));
  reply_.erase(0, size);
  state_ = socksData;
  return Outcome::Connected;
}

}  // namespace wendrel::net
