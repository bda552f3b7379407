#include "app/store/local_address.h"

#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kScheme = "file:";
constexpr std::string_view kAuthorityMark = "//";
// What an address reader would take for an escape, a fragment or a query, besides control characters.
constexpr std::string_view kEncodedPunctuation = "%#?";
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool KeptAsItIs(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up stay unescaped, so UTF-8 names pass through byte for byte.
  return byte >= 0x20 && byte != 0x7F && kEncodedPunctuation.find(c) == std::string_view::npos;
}

// A path holding a NUL byte names no file: the system would read it only up to that byte.
std::optional<LocalAddress> AbsoluteFile(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
  return LocalAddress(std::filesystem::path(path));
}

}  // namespace

LocalAddress::LocalAddress(const std::filesystem::path& file) {
  std::error_code error;  // without a working folder a relative path stays as it is
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // Example: "/a/./b/../c" becomes "/a/c".
  file_ = (error ? file : absolute).lexically_normal();
}

std::optional<LocalAddress> LocalAddress::Parse(std::string_view address) {
  if (!platform::EqualsIgnoringCase(address.substr(0, kScheme.size()), kScheme)) return AbsoluteFile(address);
  address.remove_prefix(kScheme.size());
  if (address.starts_with(kAuthorityMark)) address.remove_prefix(kAuthorityMark.size());
  return FromEncodedPath(address);
}

std::optional<LocalAddress> LocalAddress::FromEncodedPath(std::string_view encodedPath) {
  return AbsoluteFile(PercentDecoded(encodedPath));
}

std::string LocalAddress::EncodedPath() const {
  const std::string& path = file_.native();
  std::string encoded;
  encoded.reserve(path.size());
  for (char c : path) {
    if (KeptAsItIs(c)) {
      encoded += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    // Example: "#" (0x23) becomes "%23".
    encoded += kHexDigits[byte >> 4];
    encoded += kHexDigits[byte & 0x0F];
  }
  return encoded;
}

std::string LocalAddress::Text() const { return std::string(kScheme).append(kAuthorityMark).append(EncodedPath()); }

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text, so a trailing "%4" is copied as it is.
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) {
      decoded += text[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    // Skipping the two digits means a decoded "%" is not read again: "%2541" yields "%41".
    i += 2;
  }
  return decoded;
}

}  // namespace wendrel::app
