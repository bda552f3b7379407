/*
 * Resolves a link against a base address by splitting both into scheme, authority, path, query and
 * fragment, choosing each part from the reference or the base, applying "." and ".." to the path
 * and joining the parts again. References are first stripped of surrounding blanks and of tabs and
 * line breaks. WebAddress keeps a result only when IsWebAddress finds an http or https scheme and
 * a non-empty host in it.
 */
#include "app/feed/web_address.h"

#include <optional>

#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The parts of a reference; authority, query and fragment are absent, not empty, when not written.
struct UrlParts {
  std::string scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The length of the scheme at the start of text (without its ":"), 0 when it begins with none.
std::size_t SchemeLength(std::string_view text) {
  // A scheme must begin with a letter, so ":x" or "1a:" gives 0.
  if (text.empty() || !IsAsciiLetter(text.front())) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
  }
  // No ":" before the end means the whole text is a relative reference; so does a "/" or "?"
  // before the ":", as in "a/b:c".
  return 0;
}

// Browsers drop tabs and line breaks anywhere in an address and blanks and controls around it.
std::string CleanReference(std::string_view reference) {
  std::size_t first = 0;
  std::size_t last = reference.size();
  while (first < last && static_cast<unsigned char>(reference[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(reference[last - 1]) <= ' ') --last;
  std::string cleaned;
  cleaned.reserve(last - first);
  for (char c : reference.substr(first, last - first))
    if (c != '\t' && c != '\r' && c != '\n') cleaned += c;
  return cleaned;
}

UrlParts SplitUrl(std::string_view text) {
  UrlParts parts;
  if (const std::size_t scheme = SchemeLength(text)) {
    parts.scheme = platform::LowerCase(text.substr(0, scheme));
    text.remove_prefix(scheme + 1);
  }
  // The fragment is cut before the query, so a "?" after "#" stays in the fragment.
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    parts.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    const std::size_t slash = text.find('/');
    // Without a "/" the rest is all authority and the path stays empty: "//a?x" gives authority
    // "a", path "".
    parts.authority = std::string(text.substr(0, slash));
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  parts.path = std::string(text);
  return parts;
}

// The path with its "." and ".." segments applied.
std::string RemoveDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  const auto startsWith = [&input](std::string_view prefix) { return input.compare(0, prefix.size(), prefix) == 0; };
  // Each pass removes a leading piece of input and moves at most one segment to output:
  // "/a/b/../c" ends as "/a/c".
  while (!input.empty()) {
    if (startsWith("../")) {
      input.erase(0, 3);
    } else if (startsWith("./") || startsWith("/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (startsWith("/../") || input == "/..") {
      // "/.." (3 bytes) or the "/../" prefix (4 bytes) becomes "/", and the last segment already
      // in output is dropped.
      input.replace(0, input.size() == 3 ? 3 : 4, "/");
      const std::size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // With no further "/" (npos) the rest of input is the last segment and is moved whole.
      const std::size_t next = input.find('/', 1);
      output.append(input, 0, next);
      input.erase(0, next);
    }
  }
  return output;
}

std::string MergePaths(const UrlParts& base, std::string_view relative) {
  if (base.authority && base.path.empty()) return "/" + std::string(relative);
  const std::size_t slash = base.path.rfind('/');
  // Everything after the base path's last "/" is replaced: "/x/y" with "z" gives "/x/z".
  return slash == std::string::npos ? std::string(relative) : base.path.substr(0, slash + 1) + std::string(relative);
}

std::string JoinUrl(const UrlParts& parts) {
  std::string url = parts.scheme + ":";
  if (parts.authority) url += "//" + *parts.authority;
  url += parts.path;
  if (parts.query) url += "?" + *parts.query;
  if (parts.fragment) url += "#" + *parts.fragment;
  return url;
}

}  // namespace

bool HasUrlScheme(std::string_view url) { return SchemeLength(CleanReference(url)) > 0; }

std::string ResolveUrl(std::string_view base, std::string_view reference) {
  const std::string cleaned = CleanReference(reference);
  UrlParts ref = SplitUrl(cleaned);
  // An absolute reference keeps all its own parts; only its dot segments are applied.
  if (!ref.scheme.empty()) {
    ref.path = RemoveDotSegments(ref.path);
    return JoinUrl(ref);
  }
  const std::string cleanedBase = CleanReference(base);
  const UrlParts from = SplitUrl(cleanedBase);
  // A base without a scheme cannot resolve anything; the cleaned reference is returned as it
  // stands.
  if (from.scheme.empty()) return cleaned;

  UrlParts target;
  target.scheme = from.scheme;
  target.fragment = ref.fragment;
  if (ref.authority) {
    target.authority = ref.authority;
    target.path = RemoveDotSegments(ref.path);
    target.query = ref.query;
  } else if (ref.path.empty()) {
    target.authority = from.authority;
    target.path = from.path;
    target.query = ref.query ? ref.query : from.query;
  } else {
    target.authority = from.authority;
    // "../c" against base path "/a/b" merges to "/a/../c" and resolves to "/c".
    target.path = RemoveDotSegments(ref.path.front() == '/' ? ref.path : MergePaths(from, ref.path));
    target.query = ref.query;
  }
  return JoinUrl(target);
}

bool IsWebAddress(std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  if ((parts.scheme != "http" && parts.scheme != "https") || !parts.authority) return false;
  std::string_view host = *parts.authority;
  // User info ends at the last "@"; a host that starts with ":" is only a port.
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return !host.empty() && host.front() != ':';
}

std::string WebAddress(std::string_view base, std::string_view reference) {
  std::string resolved = ResolveUrl(base, reference);
  return IsWebAddress(resolved) ? resolved : std::string();
}

}  // namespace wendrel::app
