#pragma once

#include <string>
#include <vector>

namespace wendrel::xml {

// A new, empty, uniquely named file "XpX......" in the system's temporary directory.
std::u16string XpGetTempFileName();

// Downloads an "http://" or "https://" URL into a new temporary file and answers its name. Only a
// complete transfer with a 2xx status succeeds; any failure adds one line to errors, removes the
// partial file and answers the empty string.
std::u16string XpGetHttpFile(const std::u16string& url, std::vector<std::u16string>& errors);

// The same for an "ftp://" URL, logged in with the given user name and password.
std::u16string XpGetFtpFile(const std::u16string& url, const std::string& userName,
                         const std::string& password, std::vector<std::u16string>& errors);

// Uploads a local file to an "ftp://" URL (binary transfer). On failure adds a line to errors.
bool XpSaveFtpFile(const std::u16string& localFile, const std::u16string& url, const std::string& userName,
                   const std::string& password, std::vector<std::u16string>& errors);

}  // namespace wendrel::xml
