#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/dir_context_detail.h"

namespace wendrel::xml {

class TXpInCharFilter;

// An opened source: the input filter over its bytes and where it came from.
struct TXpDataSource {
  TXpDataSource();
  TXpDataSource(TXpDataSource&&) noexcept;
  TXpDataSource& operator=(TXpDataSource&&) noexcept;
  ~TXpDataSource();

  std::unique_ptr<TXpInCharFilter> filter;
  std::shared_ptr<const TXpBaseDirContext> context;  // null for memory blocks and streams
};

// Settings of a load: the input filter's buffer, the FTP credentials, and the list that keeps the
// temporary files of downloads (deleted by whoever owns the list).
struct TXpLoadSettings {
  int bufferSize = 8192;
  std::string userName;
  std::string password;
  std::vector<std::u16string>* tempFiles = nullptr;
  // The input filter's buffer, lent by the parser so that each parse does not make its own.
  std::vector<std::uint8_t>* buffer = nullptr;
};

// Opens a file name, a relative path or a "file://", "http://", "https://" or "ftp://" location,
// resolved against parent (may be null). A source that cannot be opened (missing, not a regular
// file, a failed or empty download) adds "File %s could not be found" to errors after any network
// line and raises EXpParserError; a drive path under an internet parent raises EXpException.
TXpDataSource LoadDataSource(const TXpBaseDirContext* parent, const std::u16string& source,
                             const TXpLoadSettings& settings, std::vector<std::u16string>& errors);

}  // namespace wendrel::xml
