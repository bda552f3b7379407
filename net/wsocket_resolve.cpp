/*
 * Converts host, port and protocol texts to numbers. Numeric ports and protocols are parsed here
 * without starting the library; hosts always start it, and names go to the library's database
 * lookups. Length limits are checked before any other work. Every failure raises ESocketException
 * that quotes the input and, for lookups, the library's error number.
 */
#include "net/wsocket_resolve_detail.h"

#include <cctype>

#include "net/socket_errors_detail.h"
#include "net/wsocket_library_detail.h"
#include "platform/text_kit.h"
#include "platform/winsock.h"

namespace wendrel::net {

namespace {

constexpr std::size_t kMaxHostLength = 256;
constexpr std::size_t kMaxPortOrProtoLength = 32;  // this length and more is refused
constexpr std::uint32_t kHighestPort = 65535;
constexpr int kHighestProto = 255;  // protocol numbers have 8 bits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four decimal parts 0..255 separated by dots.
bool IsDottedQuad(const std::string& text) {
  int parts = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    int value = 0;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      value = value * 10 + (text[i] - '0');
      if (++digits > 3 || value > 255) return false;
      ++i;
    }
    if (digits == 0) return false;
    ++parts;
    if (i == text.size()) break;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
    if (i == text.size()) return false;
  }
  return parts == 4;
}

}  // namespace

std::uint32_t WSocketResolveHost(const std::string& host) {
  if (host.empty() || host.size() > kMaxHostLength)
    throw ESocketException("WSocketResolveHost: '" + host + "' Invalid Hostname.");
  WSocketLoadWinsock();
  // Parsing uses the trimmed text, while error messages quote the host as it was given.
  const std::string trimmed(platform::TrimControls(host));
  if (IsDottedQuad(trimmed)) {
    const std::uint32_t address = platform::inet_addr(trimmed);
    // inet_addr returns INADDR_NONE both on failure and for the broadcast address, whose value is
    // the same, so only that exact text is let through.
    if (address == INADDR_NONE && trimmed != "255.255.255.255")
      throw ESocketException("WSocketResolveHost: '" + host + "' Invalid IP address.");
    return address;
  }
  const auto entry = platform::gethostbyname(trimmed);
  if (!entry)
    throw ESocketException("WSocketResolveHost: Cannot convert host address '" + host + "', Error #" +
                           std::to_string(platform::WSAGetLastError()));
  // When a name resolves to several addresses, only the first is returned.
  return entry->addresses.front().s_addr;
}

std::uint16_t WSocketResolvePort(const std::string& port, const std::string& proto) {
  if (port.empty() || port.size() >= kMaxPortOrProtoLength) throw ESocketException("WSocketResolvePort: Invalid Port.");
  if (proto.empty() || proto.size() >= kMaxPortOrProtoLength)
    throw ESocketException("WSocketResolvePort: Invalid Proto.");
  if (IsDigit(port[0])) {
    std::size_t i = 0;
    while (i < port.size() && port[i] == ' ') ++i;
    std::uint32_t value = 0;
    // Digits are read up to the first other character, so "8080/tcp" yields 8080. The limit is
    // checked after each digit, so the value never grows past 65535 before it is refused.
    for (; i < port.size() && IsDigit(port[i]); ++i) {
      value = value * 10 + static_cast<std::uint32_t>(port[i] - '0');
      // A port number has 16 bits: a larger one is refused, never cut to fit.
      if (value > kHighestPort) throw ESocketException("WSocketResolvePort: Invalid Port.");
    }
    return static_cast<std::uint16_t>(value);
  }
  WSocketLoadWinsock();
  const auto found =
      platform::getservbyname(std::string(platform::TrimControls(port)), std::string(platform::TrimControls(proto)));
  if (!found)
    throw ESocketException("WSocketResolvePort: Cannot convert port '" + port + "', Error #" +
                           std::to_string(platform::WSAGetLastError()));
  return ntohs(*found);
}

int WSocketResolveProto(const std::string& proto) {
  if (proto.empty() || proto.size() >= kMaxPortOrProtoLength)
    throw ESocketException("WSocketResolveProto: Invalid Protocol.");
  // Parsed like a port: digits up to the first other character, refused above 255.
  if (IsDigit(proto[0])) {
    int value = 0;
    for (std::size_t i = 0; i < proto.size() && IsDigit(proto[i]); ++i) {
      value = value * 10 + (proto[i] - '0');
      if (value > kHighestProto) throw ESocketException("WSocketResolveProto: Invalid Protocol.");
    }
    return value;
  }
  WSocketLoadWinsock();
  const auto found = platform::getprotobyname(std::string(platform::TrimControls(proto)));
  if (!found)
    throw ESocketException("WSocketResolveProto: Cannot convert protocol '" + proto + "', Error #" +
                           std::to_string(platform::WSAGetLastError()));
  return *found;
}

}  // namespace wendrel::net
