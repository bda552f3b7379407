#include "xml/net_access.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "xml/curl_library_detail.h"
#include "xml/messages.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than this many bytes per second for kLowSpeedSeconds is abandoned, so a
// stalled server never freezes a load.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 10;
constexpr const char* kAgent = "XpXML";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::u16string Message(MessageId id) { return std::u16string(XpMessage(id)); }

// One transfer over an easy handle of libcurl, which the program's first transfer opens. It is false when the
// library or the handle could not be had, and then errors holds the reason.
class Transfer {
 public:
  explicit Transfer(std::vector<std::u16string>& errors)
      : curl_(XpLoadCurl(errors)), handle_(curl_ ? curl_->EasyInit() : nullptr) {
    if (curl_ && !handle_) errors.push_back(Message(MessageId::CannotOpenInternet));
  }
  ~Transfer() {
    if (handle_) curl_->EasyCleanup(handle_);
    if (headers_) curl_->SlistFreeAll(headers_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  // value has the type the option asks for (long, curl_off_t, a pointer or a callback).
  template <typename Value>
  void Set(CURLoption option, Value value) {
    curl_->SetOption(handle_, option, value);
  }
  template <typename Value>
  void Get(CURLINFO info, Value* value) {
    curl_->GetInfo(handle_, info, value);
  }
  // Headers sent with the request, kept until the transfer goes.
  void AddHeader(const char* header) {
    if (curl_slist* longer = curl_->SlistAppend(headers_, header)) headers_ = longer;
    Set(CURLOPT_HTTPHEADER, headers_);
  }
  CURLcode Perform() { return curl_->Perform(handle_); }

 private:
  const TXpCurlFunctions* curl_;
  CURL* handle_;
  curl_slist* headers_ = nullptr;
};

void SetCommonOptions(Transfer& transfer, const std::u16string& url) {
  transfer.Set(CURLOPT_URL, XpToUtf8(url).c_str());
  transfer.Set(CURLOPT_USERAGENT, kAgent);
  transfer.Set(CURLOPT_NOSIGNAL, 1L);
  transfer.Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  transfer.Set(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  transfer.Set(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
}

// Where a download's bytes go, and how many it may still take.
struct DownloadTarget {
  std::FILE* file = nullptr;
  std::int64_t room = 0;
  bool tooLarge = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
  auto& to = *static_cast<DownloadTarget*>(target);
  const std::int64_t bytes = static_cast<std::int64_t>(size * count);
  if (bytes > to.room) {
    to.tooLarge = true;
    return 0;  // makes curl stop the transfer
  }
  to.room -= bytes;
  return std::fwrite(data, size, count, to.file);
}

bool IsConnectFailure(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_OPERATION_TIMEDOUT || code == CURLE_LOGIN_DENIED || code == CURLE_SSL_CONNECT_ERROR ||
         code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_UNSUPPORTED_PROTOCOL;
}

// Splits "ftp://host/dir/file" checks: the part after the scheme must hold a "/".
bool HasFtpPath(const std::u16string& url) {
  const std::size_t schemeEnd = url.find(u"://");
  const std::size_t start = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
  return url.find(u'/', start) != std::u16string::npos;
}

// A transfer that was cut short by the download limits once the server had answered.
bool PassedLimits(Transfer& transfer, CURLcode code, const DownloadTarget& target) {
  if (target.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return true;
  if (code != CURLE_OPERATION_TIMEDOUT) return false;
  curl_off_t connected = 0;
  transfer.Get(CURLINFO_CONNECT_TIME_T, &connected);
  return connected > 0;
}

// Runs a download into a new temporary file within limits; on failure adds the message chosen by describe,
// which is given the curl code and whether the limits stopped the transfer.
template <typename Describe>
std::u16string Download(Transfer& transfer, const XpDownloadLimits& limits, std::vector<std::u16string>& errors,
                        Describe describe) {
  const std::u16string name = XpGetTempFileName();
  if (name.empty()) {
    errors.push_back(Message(MessageId::CannotOpenInternet));
    return {};
  }
  CURLcode code = CURLE_WRITE_ERROR;
  DownloadTarget target;
  {
    FileHandle file(std::fopen(XpToUtf8(name).c_str(), "wb"));
    if (file) {
      target.file = file.get();
      target.room = limits.MaxBytes;
      transfer.Set(CURLOPT_WRITEFUNCTION, WriteToFile);
      transfer.Set(CURLOPT_WRITEDATA, &target);
      transfer.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxBytes));
      transfer.Set(CURLOPT_TIMEOUT, limits.MaxSeconds);
      code = transfer.Perform();
      if (std::fflush(file.get()) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
    }
  }
  if (const std::u16string message = describe(code, PassedLimits(transfer, code, target)); !message.empty()) {
    std::error_code ignored;
    std::filesystem::remove(XpToUtf8(name), ignored);
    errors.push_back(message);
    return {};
  }
  return name;
}

}  // namespace

std::u16string XpGetTempFileName() {
  std::error_code error;
  std::string pattern = std::filesystem::temp_directory_path(error).string();
  if (error) pattern = "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "XpXXXXXXX";  // "XpX" and six characters that mkstemp fills in
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return XpFromUtf8(pattern);
}

std::u16string XpGetHttpFile(const std::u16string& url, std::vector<std::u16string>& errors,
                             const XpDownloadLimits& limits) {
  Transfer transfer(errors);
  if (!transfer) return {};
  SetCommonOptions(transfer, url);
  transfer.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  transfer.Set(CURLOPT_FOLLOWLOCATION, 1L);
  transfer.Set(CURLOPT_MAXREDIRS, kMaxRedirects);
  transfer.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  transfer.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Always fetched from the server, never from a cache on the way.
  transfer.AddHeader("Pragma: no-cache");
  transfer.AddHeader("Cache-Control: no-cache");

  return Download(transfer, limits, errors, [&](CURLcode code, bool passedLimits) -> std::u16string {
    if (passedLimits) return Message(MessageId::HttpDataNotAvailable);
    if (code == CURLE_OK) {
      long status = 0;
      transfer.Get(CURLINFO_RESPONSE_CODE, &status);
      return status >= 200 && status < 300 ? std::u16string() : Message(MessageId::HttpDataNotAvailable);
    }
    if (IsConnectFailure(code)) return Message(MessageId::CannotConnectToInternet);
    if (code == CURLE_SEND_ERROR) return Message(MessageId::CannotSendHttpRequest);
    return Message(MessageId::HttpDataNotAvailable);
  });
}

std::u16string XpGetFtpFile(const std::u16string& url, const std::string& userName, const std::string& password,
                            std::vector<std::u16string>& errors, const XpDownloadLimits& limits) {
  if (!HasFtpPath(url)) {
    errors.push_back(Message(MessageId::InvalidFtpLocation));
    return {};
  }
  Transfer transfer(errors);
  if (!transfer) return {};
  SetCommonOptions(transfer, url);
  transfer.Set(CURLOPT_PROTOCOLS_STR, "ftp");
  transfer.Set(CURLOPT_USERNAME, userName.c_str());
  transfer.Set(CURLOPT_PASSWORD, password.c_str());

  return Download(transfer, limits, errors, [](CURLcode code, bool passedLimits) -> std::u16string {
    if (passedLimits) return Message(MessageId::CannotOpenFtpFile);
    switch (code) {
      case CURLE_OK: return {};
      case CURLE_REMOTE_ACCESS_DENIED: return Message(MessageId::InvalidFtpDirectory);
      case CURLE_REMOTE_FILE_NOT_FOUND: return Message(MessageId::CannotOpenFtpFile);
      default:
        return IsConnectFailure(code) ? Message(MessageId::CannotConnectToInternet)
                                      : Message(MessageId::CannotOpenFtpFile);
    }
  });
}

bool XpSaveFtpFile(const std::u16string& localFile, const std::u16string& url, const std::string& userName,
                   const std::string& password, std::vector<std::u16string>& errors) {
  if (!HasFtpPath(url)) {
    errors.push_back(Message(MessageId::InvalidFtpLocation));
    return false;
  }
  Transfer transfer(errors);
  if (!transfer) return false;
  FileHandle file(std::fopen(XpToUtf8(localFile).c_str(), "rb"));
  CURLcode code = CURLE_READ_ERROR;
  if (file) {
    SetCommonOptions(transfer, url);
    transfer.Set(CURLOPT_PROTOCOLS_STR, "ftp");
    transfer.Set(CURLOPT_USERNAME, userName.c_str());
    transfer.Set(CURLOPT_PASSWORD, password.c_str());
    transfer.Set(CURLOPT_UPLOAD, 1L);
    transfer.Set(CURLOPT_READDATA, file.get());
    code = transfer.Perform();
  }
  if (code == CURLE_OK) return true;
  if (IsConnectFailure(code)) {
    errors.push_back(Message(MessageId::CannotConnectToInternet));
  } else if (code == CURLE_REMOTE_ACCESS_DENIED) {
    errors.push_back(Message(MessageId::InvalidFtpDirectory));
  } else {
    errors.push_back(XpFormat(MessageId::CannotSaveViaFtp, {url}));
  }
  return false;
}

}  // namespace wendrel::xml
