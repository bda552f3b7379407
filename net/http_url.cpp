/*
 * Splits URLs into scheme, credentials, host, port and path, and derives the values a request
 * needs from them. These are the Host field, a local document name, a path with unsafe bytes
 * escaped, and a check for control bytes in header values. ParseURL takes the current document's
 * path in Path and resolves "./" and "../" links against it before overwriting it.
 */
#include "net/http_url_detail.h"

#include <algorithm>
#include <cctype>

#include "platform/text_kit.h"

namespace wendrel::net {

namespace {

// Longest document name kept from a path.
constexpr std::size_t kMaxDocName = 255;

bool IsSchemeChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The cast keeps std::isalnum defined for bytes above 0x7F.
  return std::isalnum(u) || c == '+' || c == '-' || c == '.';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Only text is lowered, so prefix must be given in lower case.
  return text.size() >= prefix.size() && platform::LowerCase(text.substr(0, prefix.size())) == prefix;
}

// The folder part of a base path: up to and including its last '/', "/" when it has none.
std::string BaseFolder(const std::string& base) {
  const auto slash = base.rfind('/');
  return slash == std::string::npos ? "/" : base.substr(0, slash + 1);
}

// Resolves a URL that starts with "../" against the base path.
std::string ResolveParent(std::string_view url, const std::string& base) {
  // folder drops the last '/' and what follows it: base "/a/b/page.htm" gives "/a/b". The URL
  // "../x" then strips it to "/a" and yields "/a/x".
  std::string folder = base.substr(0, base.rfind('/') == std::string::npos ? 0 : base.rfind('/'));
  while (url.substr(0, 3) == "../") {
    url.remove_prefix(3);
    const auto slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash);
  }
  return folder + "/" + std::string(url);
}

// Splits "user:pass@host:port" into its parts.
void SplitAuthority(std::string_view authority, std::string& User, std::string& Pass, std::string& Host,
                    std::string& Port) {
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const auto colon = userInfo.find(':');
    User = std::string(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) Pass = std::string(userInfo.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  const auto colon = authority.rfind(':');
  Host = std::string(authority.substr(0, colon));
  if (colon != std::string_view::npos) Port = std::string(authority.substr(colon + 1));
}

}  // namespace

void ParseURL(const std::string& URL, std::string& Proto, std::string& User, std::string& Pass, std::string& Host,
              std::string& Port, std::string& Path) {
  // Path is read as the base for relative links before every output is cleared.
  const std::string base = Path;
  Proto.clear();
  User.clear();
  Pass.clear();
  Host.clear();
  Port.clear();
  Path.clear();
  if (URL.empty()) return;

  if (URL.rfind("./", 0) == 0) {
    Path = BaseFolder(base) + URL.substr(2);
    return;
  }
  if (URL.rfind("../", 0) == 0) {
    Path = ResolveParent(URL, base);
    return;
  }

  std::string_view rest = URL;
  const auto schemeEnd = URL.find("://");
  if (schemeEnd != std::string::npos && schemeEnd > 0 &&
      std::all_of(URL.begin(), URL.begin() + static_cast<std::ptrdiff_t>(schemeEnd), IsSchemeChar)) {
    // Schemes are case-insensitive: "HTTP://host/" names the same document as "http://host/".
    Proto = platform::LowerCase(URL.substr(0, schemeEnd));
    rest.remove_prefix(schemeEnd + 3);
  } else if (URL[0] == '/') {
    Proto = "http";
    if (URL.size() < 2 || URL[1] != '/') {
      Path = URL;
      return;
    }
    rest.remove_prefix(2);  // "//host/path": the scheme of the current document, here always http
  } else if (StartsWithNoCase(URL, "http:")) {
    Proto = "http";
    // "http:" without "//" is a path of its own: "http:x.htm" gives Path "x.htm".
    if (URL.size() >= 7 && URL[6] != '/') {
      Path = URL.substr(5);
      return;
    }
    rest.remove_prefix(std::min<std::size_t>(URL.size(), 7));
  } else if (StartsWithNoCase(URL, "mailto:")) {
    Proto = "mailto";
    rest.remove_prefix(7);
  }

  // A URL that matched no branch above is taken whole as host and path, so "example.com/a" gives
  // host "example.com" and path "/a".
  const auto pathStart = rest.find_first_of("/?");
  if (pathStart != std::string_view::npos) Path = std::string(rest.substr(pathStart));
  SplitAuthority(rest.substr(0, pathStart), User, Pass, Host, Port);
}

std::string_view DefaultPort(std::string_view scheme) { return scheme == "https" ? "443" : "80"; }

std::string HostFieldValue(std::string_view scheme, std::string_view host, std::string_view port) {
  // Leading zeros are ignored, so "0080" counts as the http default and the Host field is the host
  // alone.
  const std::string_view digits = port.substr(std::min(port.size(), port.find_first_not_of('0')));
  if (port.empty() || digits == DefaultPort(scheme)) return std::string(host);
  return std::string(host) + ":" + std::string(port);
}

std::string DocNameFromPath(std::string_view path) {
  path = path.substr(0, path.find('?'));
  // The query is removed first: "/a/b.htm?x=1" gives "b.htm", and "/a/" gives "document.htm".
  if (path.empty() || path.back() == '/') return "document.htm";
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path.substr(0, kMaxDocName));
}

std::string EncodeRequestPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // Space, control bytes and bytes from 0x7F up become %XX in upper-case hex, so a space gives
    // "%20". '%' itself is kept, so an already escaped path passes through unchanged.
    if (u <= 0x20 || u >= 0x7F) {
      encoded += '%';
      encoded += kHex[u >> 4];
      encoded += kHex[u & 15];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

bool HasHeaderControlBytes(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Tab is the only control byte allowed; a CR or LF in a value would end the header line early.
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

}  // namespace wendrel::net
