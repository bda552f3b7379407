#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendrel::xml {

// Where a document lives: a local file, an HTTP(S) server or an FTP server.
enum class TXpLocationKind : std::uint8_t { Local = 0, Http = 1, Ftp = 2 };

// A location split into its directory and file name. For a local file the directory is an absolute
// path ending in "/"; for HTTP and FTP it is the host and path up to the last "/", without the scheme.
class TXpBaseDirContext {
 public:
  virtual ~TXpBaseDirContext() = default;

  TXpLocationKind Kind() const { return kind_; }
  bool IsInternet() const { return kind_ != TXpLocationKind::Local; }
  // True for an "https://" location (kind Http, fetched over TLS).
  bool IsSecure() const { return secure_; }
  const std::u16string& Directory() const { return directory_; }
  const std::u16string& FileName() const { return fileName_; }
  // Directory + file name: the document's URL in error messages.
  std::u16string GetFullName() const { return directory_ + fileName_; }
  // The full name with its scheme for HTTP and FTP; the path for a local file.
  std::u16string GetUrl() const;

 protected:
  TXpLocationKind kind_ = TXpLocationKind::Local;
  bool secure_ = false;
  std::u16string directory_;
  std::u16string fileName_;
};

// Classifies a location ("http://", "https://", "ftp://", "file://", a path) and resolves it
// against the location of the document that refers to it.
class TXpDirContext : public TXpBaseDirContext {
 public:
  // parent may be null; a relative local location is then resolved against the current directory.
  // Raises EXpException (65231) for a drive path under an internet parent.
  TXpDirContext(const TXpBaseDirContext* parent, std::u16string_view location);
};

}  // namespace wendrel::xml
