#include "app/feed/local_file_names.h"

#include <algorithm>
#include <cstdio>

#include "app/feed/fingerprint_detail.h"

namespace wendrel::app {
namespace {

// Names are kept well under the 255 bytes a Linux file name may hold.
constexpr std::size_t kMaxFileNameBytes = 200;
// A file extension longer than this, or with other than letters and digits, is not kept.
constexpr std::size_t kMaxExtensionBytes = 16;

constexpr std::string_view kReplacedCharacters = "\\/:*?\"<>|.,&=; +%";

bool IsUnsafe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || kReplacedCharacters.find(c) != std::string_view::npos;
}

bool IsAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string ReplacedBody(std::string_view url) {
  const std::size_t slashes = url.find("//");
  const std::string_view body = slashes != std::string_view::npos ? url.substr(slashes + 2)
                                : url.empty()                     ? url
                                                                  : url.substr(1);
  std::string name(body);
  for (char& c : name) {
    if (IsUnsafe(c)) c = '_';
  }
  return name;
}

// The address without its fragment: what is fetched, since a fragment never goes to the server.
std::string_view WithoutFragment(std::string_view url) { return url.substr(0, url.find('#')); }

// The address without its query and fragment: the path that names the resource.
std::string_view WithoutQuery(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

// A readable name made from `readable`, ending in `extension`. A name that has to be cut, or that has to be
// told apart from others made from the same readable part (`distinct`), carries a fingerprint of the whole
// `address` before its extension.
std::string LocalName(std::string_view address, std::string_view readable, std::string_view extension, bool distinct) {
  std::string body = ReplacedBody(readable);
  if (body.empty()) body = "_";
  if (!distinct && body.size() + extension.size() <= kMaxFileNameBytes) return body + std::string(extension);

  // The fingerprint of the whole address tells apart names that had to be cut.
  char fingerprint[18];
  std::snprintf(fingerprint, sizeof fingerprint, "_%016llx", static_cast<unsigned long long>(Fingerprint(address)));
  std::size_t keep = std::min(body.size(), kMaxFileNameBytes - extension.size() - (sizeof fingerprint - 1));
  // Cut between characters, never inside a UTF-8 sequence.
  while (keep > 0 && keep < body.size() && (static_cast<unsigned char>(body[keep]) & 0xC0) == 0x80) --keep;
  return body.substr(0, keep) + fingerprint + std::string(extension);
}

}  // namespace

std::string_view UrlFileExtension(std::string_view url) {
  const std::string_view address = WithoutQuery(url);
  const std::size_t slashes = address.find("//");
  const std::string_view path = slashes == std::string_view::npos ? address : address.substr(slashes + 2);
  const std::string_view segment = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = segment.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = segment.substr(dot);
  if (extension.size() < 2 || extension.size() > kMaxExtensionBytes) return {};
  for (char c : extension.substr(1)) {
    if (!IsAsciiAlphanumeric(c)) return {};
  }
  return extension;
}

std::string Strip(std::string_view url) { return LocalName(url, url, ".xml", false); }

std::string StripPod(std::string_view url) {
  // The name is read from the path; a query (another episode, another tracking mark) is another address,
  // so it gets a file of its own, told apart by the fingerprint.
  const std::string_view address = WithoutFragment(url);
  const std::string_view path = WithoutQuery(address);
  return LocalName(address, path, UrlFileExtension(path), path.size() != address.size());
}

}  // namespace wendrel::app
