/*
 * Turns a location string into a kind, a TLS flag, a directory and a file name. Internet schemes
 * are split after "://". "file:" prefixes are stripped, and drive paths are kept as given. An
 * absolute path is placed on the parent's host when the parent is on the internet. A relative
 * location is appended to the parent's directory, or to the current directory when there is no
 * parent. GetUrl puts the scheme back for HTTP and FTP.
 */
#include "xml/dir_context_detail.h"

#include <algorithm>
#include <filesystem>

#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {

namespace {

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "sub\b.xml" becomes "sub/b.xml".
std::u16string Slashed(std::u16string_view text) {
  std::u16string result(text);
  std::replace(result.begin(), result.end(), u'\\', u'/');
  return result;
}

// Splits at the last "/": the directory up to and including it, the file name after it.
void SplitAtLastSlash(const std::u16string& path, std::u16string& directory, std::u16string& fileName) {
  // "host/dir/a.xml" gives "host/dir/" and "a.xml"; "a.xml" gives an empty directory and "a.xml".
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) {
    directory.clear();
    fileName = path;
  } else {
    directory = path.substr(0, slash + 1);
    fileName = path.substr(slash + 1);
  }
}

bool IsDrivePath(std::u16string_view s) {
  return s.size() >= 2 && s[1] == u':' && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'));
}

// On failure current_path yields an empty path, which then becomes "/".
std::u16string CurrentDirectory() {
  std::error_code error;
  std::u16string dir = XpFromUtf8(std::filesystem::current_path(error).string());
  if (dir.empty() || dir.back() != u'/') dir += u'/';
  return dir;
}

}  // namespace

std::u16string TXpBaseDirContext::GetUrl() const {
  switch (kind_) {
    case TXpLocationKind::Http: return (secure_ ? u"https://" : u"http://") + GetFullName();
    case TXpLocationKind::Ftp: return u"ftp://" + GetFullName();
    case TXpLocationKind::Local: break;
  }
  return GetFullName();
}

TXpDirContext::TXpDirContext(const TXpBaseDirContext* parent, std::u16string_view location) {
  const bool internetParent = parent != nullptr && parent->IsInternet();

  const bool http = StartsWithNoCase(location, u"http://");
  const bool https = StartsWithNoCase(location, u"https://");
  const bool ftp = StartsWithNoCase(location, u"ftp://");
  if (http || https || ftp) {
    kind_ = ftp ? TXpLocationKind::Ftp : TXpLocationKind::Http;
    secure_ = https;
    SplitAtLastSlash(std::u16string(location.substr(location.find(u"://") + 3)), directory_, fileName_);
    if (directory_.empty() && parent != nullptr) directory_ = parent->Directory();
    return;
  }

  std::u16string_view s = location;
  if (StartsWithNoCase(s, u"file://")) {
    s.remove_prefix(7);
  } else if (StartsWithNoCase(s, u"file:")) {
    s.remove_prefix(5);  // "file:name" is relative, "file:/path" absolute
  }

  if (IsDrivePath(s)) {
    if (internetParent) {
      throw EXpException(
          XpFormat(MessageId::MixedLocalAndInternetPath, {u"'" + std::u16string(s) + u"'", parent->Directory()}));
    }
    // The drive path is not made absolute; only its backslashes become slashes.
    SplitAtLastSlash(Slashed(s), directory_, fileName_);
    return;
  }

  if (!s.empty() && s.front() == u'/') {
    if (internetParent) {
      // An absolute path on the same server keeps the parent's host.
      const std::u16string& parentDir = parent->Directory();
      kind_ = parent->Kind();
      secure_ = parent->IsSecure();
      // Parent directory "host/docs/" and s "/img/a.xml" give "host/img/a.xml". When the parent
      // directory has no "/", the whole of it is taken as the host.
      SplitAtLastSlash(parentDir.substr(0, parentDir.find(u'/')) + std::u16string(s), directory_, fileName_);
    } else {
      SplitAtLastSlash(std::u16string(s), directory_, fileName_);
    }
    return;
  }

  // A relative location ("\" accepted as a separator): below the parent's directory, or below the
  // current directory when there is no parent.
  std::u16string relativeDir;
  SplitAtLastSlash(Slashed(s), relativeDir, fileName_);
  if (parent != nullptr) {
    // Kind and TLS flag are inherited, so a relative location under an HTTPS parent is fetched
    // over HTTPS too.
    kind_ = parent->Kind();
    secure_ = parent->IsSecure();
    directory_ = parent->Directory() + relativeDir;
  } else {
    directory_ = CurrentDirectory() + relativeDir;
  }
}

}  // namespace wendrel::xml
