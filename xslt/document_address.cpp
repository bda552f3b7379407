/*
 * Resolves an address in three steps. The base is made an absolute URL, a local path becoming a
 * file URL. The reference is parsed into scheme, authority, path and query and resolved against
 * it. The target is then written back as text or, for a file URL, decoded into a normalized local
 * path. Backslashes become slashes in both inputs, a drive-path reference becomes a file URL
 * directly, and a network base refuses any target without a network scheme.
 */
#include "xslt/document_address_detail.h"

#include <algorithm>
#include <filesystem>

#include "xml/utf8_text.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {
namespace {

struct UrlParts {
  std::u16string Scheme;  // lower case, without its ":"; empty for a relative reference
  bool HasAuthority = false;
  std::u16string Authority;
  std::u16string Path;
  bool HasQuery = false;
  std::u16string Query;
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The length of the scheme that text begins with, 0 when it has none. A single letter before ":" is a
// drive ("C:/dir"), not a scheme.
std::size_t SchemeLength(std::u16string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return 0;
  std::size_t i = 1;
  while (i < text.size() &&
         (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]) || text[i] == u'+' || text[i] == u'-' || text[i] == u'.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == u':' ? i : 0;
}

bool IsDrivePath(std::u16string_view text) {
  return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == u':' && (text.size() == 2 || text[2] == u'/');
}

bool IsNetworkScheme(std::u16string_view scheme) { return scheme == u"http" || scheme == u"https" || scheme == u"ftp"; }

std::u16string Slashed(std::u16string_view text) {
  std::u16string result(text);
  std::replace(result.begin(), result.end(), u'\\', u'/');
  return result;
}

// A local path as the path of a file URL: the characters that would end or escape a path are encoded.
std::u16string EncodePath(std::u16string_view path) {
  std::u16string result;
  for (const char16_t c : path) {
    if (c == u'%')
      result += u"%25";
    else if (c == u'?')
      result += u"%3F";
    else if (c == u'#')
      result += u"%23";
    else
      result += c;
  }
  return result;
}

int HexValue(char16_t c) {
  if (IsAsciiDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The path of a file URL as a local path: percent escapes become the UTF-8 bytes they stand for.
std::u16string DecodePath(std::u16string_view path) {
  std::string bytes;
  const std::string utf8 = xml::XpToUtf8(path);
  const auto hexAt = [&utf8](std::size_t k) { return HexValue(static_cast<unsigned char>(utf8[k])); };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A "%" not followed by two hex digits is kept as written. Escapes are decoded on the UTF-8
    // bytes, so a multi-byte escape such as "%C3%A9" yields one character.
    if (utf8[i] == '%' && i + 2 < utf8.size() && hexAt(i + 1) >= 0 && hexAt(i + 2) >= 0) {
      bytes += static_cast<char>(hexAt(i + 1) * 16 + hexAt(i + 2));
      i += 2;
    } else {
      bytes += utf8[i];
    }
  }
  return xml::XpFromUtf8(bytes);
}

UrlParts Parse(std::u16string_view text) {
  UrlParts parts;
  if (const std::size_t length = SchemeLength(text)) {
    parts.Scheme.assign(text.substr(0, length));
    for (char16_t& c : parts.Scheme)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    text.remove_prefix(length + 1);
  }
  // The fragment is cut before the authority and query are split, so "a.xml#x?y" has no query.
  text = text.substr(0, text.find(u'#'));
  if (text.substr(0, 2) == u"//") {
    text.remove_prefix(2);
    const std::size_t end = std::min(text.find_first_of(u"/?"), text.size());
    parts.HasAuthority = true;
    parts.Authority.assign(text.substr(0, end));
    text.remove_prefix(end);
  }
  const std::size_t query = text.find(u'?');
  parts.Path.assign(text.substr(0, query));
  if (query != std::u16string_view::npos) {
    parts.HasQuery = true;
    parts.Query.assign(text.substr(query + 1));
  }
  return parts;
}

std::u16string Compose(const UrlParts& parts) {
  std::u16string text = parts.Scheme + u":";
  if (parts.HasAuthority) text += u"//" + parts.Authority;
  text += parts.Path;
  if (parts.HasQuery) text += u"?" + parts.Query;
  return text;
}

void RemoveLastSegment(std::u16string& output) {
  const std::size_t slash = output.rfind(u'/');
  // With no slash left the whole output goes, so ".." at the top stays at the root.
  output.erase(slash == std::u16string::npos ? 0 : slash);
}

// Removes "." and ".." segments; ".." never climbs above the root.
std::u16string RemoveDotSegments(std::u16string_view input) {
  // For example, "/a/b/../c" copies "/a" and "/b". Then "/../c" becomes "/c" and drops "/b",
  // giving "/a/c". A leading "../" or "./" is simply dropped.
  std::u16string output;
  while (!input.empty()) {
    if (input.substr(0, 3) == u"../") {
      input.remove_prefix(3);
    } else if (input.substr(0, 2) == u"./") {
      input.remove_prefix(2);
    } else if (input.substr(0, 3) == u"/./") {
      input.remove_prefix(2);
    } else if (input == u"/.") {
      input = u"/";
    } else if (input.substr(0, 4) == u"/../") {
      input.remove_prefix(3);
      RemoveLastSegment(output);
    } else if (input == u"/..") {
      input = u"/";
      RemoveLastSegment(output);
    } else if (input == u"." || input == u"..") {
      input = {};
    } else {
      const std::size_t end = std::min(input.find(u'/', 1), input.size());
      output.append(input.substr(0, end));
      input.remove_prefix(end);
    }
  }
  return output;
}

std::u16string MergePaths(const UrlParts& base, const std::u16string& path) {
  if (base.HasAuthority && base.Path.empty()) return u"/" + path;
  const std::size_t slash = base.Path.rfind(u'/');
  return slash == std::u16string::npos ? path : base.Path.substr(0, slash + 1) + path;
}

// A reference that names the base's own scheme is read as relative ("file:sub/a.xsl"), as browsers do.
UrlParts Resolve(const UrlParts& reference, const UrlParts& base) {
  // A reference with another scheme is absolute and keeps its own authority and query; only its
  // dot segments are removed.
  if (!reference.Scheme.empty() && reference.Scheme != base.Scheme) {
    UrlParts target = reference;
    target.Path = RemoveDotSegments(reference.Path);
    return target;
  }
  UrlParts target;
  target.Scheme = base.Scheme;
  if (reference.HasAuthority) {
    target.HasAuthority = true;
    target.Authority = reference.Authority;
    target.Path = RemoveDotSegments(reference.Path);
    target.HasQuery = reference.HasQuery;
    target.Query = reference.Query;
    return target;
  }
  target.HasAuthority = base.HasAuthority;
  target.Authority = base.Authority;
  // An empty path, as in "" or "?q", keeps the base path and keeps the base query unless the
  // reference has one. So an empty href names the base document itself.
  if (reference.Path.empty()) {
    target.Path = base.Path;
    target.HasQuery = reference.HasQuery || base.HasQuery;
    target.Query = reference.HasQuery ? reference.Query : base.Query;
    return target;
  }
  // Only a path that does not start with "/" is merged with the base directory.
  target.Path = RemoveDotSegments(reference.Path.front() == u'/' ? reference.Path : MergePaths(base, reference.Path));
  target.HasQuery = reference.HasQuery;
  target.Query = reference.Query;
  return target;
}

// The base as an absolute URL; a local path becomes a file URL.
std::u16string BaseUrl(std::u16string_view base) {
  const std::u16string slashed = Slashed(base);
  if (SchemeLength(slashed) > 0) return slashed;
  if (IsDrivePath(slashed)) return u"file:///" + EncodePath(slashed);
  if (!slashed.empty() && slashed.front() == u'/') return u"file://" + EncodePath(slashed);
  std::error_code error;
  // A relative or empty base is joined to the current folder, which gets a trailing "/" so the
  // join keeps the folder's last name.
  std::u16string folder = xml::XpFromUtf8(std::filesystem::current_path(error).string());
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  return u"file://" + EncodePath(folder + slashed);
}

std::u16string LocalPath(const UrlParts& url) {
  std::u16string path = DecodePath(url.Path);
  // A file URL for a drive path decodes as "/C:/dir/a.xml", and the leading slash is removed to
  // give "C:/dir/a.xml".
  if (path.size() >= 3 && path.front() == u'/' && IsDrivePath(std::u16string_view(path).substr(1))) path.erase(0, 1);
  return xml::XpFromUtf8(std::filesystem::path(xml::XpToUtf8(path)).lexically_normal().string());
}

}  // namespace

std::u16string ResolveDocumentAddress(std::u16string_view href, std::u16string_view base) {
  const UrlParts baseUrl = Parse(BaseUrl(base));
  const std::u16string reference = Slashed(href);
  const bool fromNetwork = IsNetworkScheme(baseUrl.Scheme);
  UrlParts target;
  // Parsed as a URL, "C:/x" would have no scheme and would be merged as a relative path, so a
  // drive path is made a file URL here.
  if (IsDrivePath(reference)) {
    target.Scheme = u"file";
    target.Path = u"/" + EncodePath(reference);
  } else {
    target = Resolve(Parse(reference), baseUrl);
  }
  if (fromNetwork && !IsNetworkScheme(target.Scheme))
    throw EXpXSLException(u"The address " + XslQuote(href) + u" in " + XslQuote(base) +
                          u" does not lead to the network: a document loaded from the network may not read local "
                          u"files.");
  return target.Scheme == u"file" ? LocalPath(target) : Compose(target);
}

}  // namespace wendrel::xslt
