#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wendrel::xml {

// Bounds on one download, so that a hostile or broken server can neither fill the disk nor hold a load
// for ever. A download that passes either fails like any other (its error line, no file).
struct XpDownloadLimits {
  static constexpr std::int64_t kMaxBytes = std::int64_t{256} << 20;
  static constexpr long kMaxSeconds = 300;

  std::int64_t MaxBytes = kMaxBytes;
  long MaxSeconds = kMaxSeconds;
};

// A new, empty, uniquely named file "XpX......" in the system's temporary directory.
std::u16string XpGetTempFileName();

// Downloads an "http://" or "https://" URL into a new temporary file and answers its name. Only a
// complete transfer with a 2xx status succeeds; any failure adds one line to errors, removes the
// partial file and answers the empty string.
std::u16string XpGetHttpFile(const std::u16string& url, std::vector<std::u16string>& errors,
                             const XpDownloadLimits& limits = {});

// The same for an "ftp://" URL, logged in with the given user name and password.
std::u16string XpGetFtpFile(const std::u16string& url, const std::string& userName, const std::string& password,
                            std::vector<std::u16string>& errors, const XpDownloadLimits& limits = {});

// Uploads a local file to an "ftp://" URL (binary transfer). On failure adds a line to errors.
bool XpSaveFtpFile(const std::u16string& localFile, const std::u16string& url, const std::string& userName,
                   const std::string& password, std::vector<std::u16string>& errors);

}  // namespace wendrel::xml
