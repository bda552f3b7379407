#include "app/poll/enclosure_download.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/feed/local_file_names.h"
#include "app/feed/text_filters.h"
#include "net/http_request_error.h"
#include "net/wsocket.h"
#include "platform/replacement_file.h"

namespace wendrel::app {

namespace {

constexpr std::uintptr_t kIdleCheckTimer = 1;
constexpr unsigned kWriterNews = platform::WM_USER + 1;
// The idle check runs this many times per response time.
constexpr int kIdleChecksPerResponseTime = 4;
constexpr int kMinIdleCheckMs = 10;
// The file is written in pieces of this size. Reading pauses while three of them wait for the disk, and goes
// on once the writer is down to two (so that it never waits for the reading to resume): what the download
// holds stays within a few pieces.
constexpr std::size_t kWriteBytes = 128 * 1024;
constexpr std::size_t kPauseBacklogBytes = 3 * kWriteBytes;
constexpr std::size_t kResumeBacklogBytes = 2 * kWriteBytes;

bool IsWebAddress(std::string_view url) {
  std::string lower = LowerCase(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

EnclosureDownload::EnclosureDownload(platform::MessageLoop& loop, PollEvents& events, const platform::Disk& disk)
    : loop_(loop), events_(events), disk_(disk) {
  window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t wparam, std::intptr_t) {
    if (msg == platform::WM_TIMER && wparam == kIdleCheckTimer) CheckTime();
    if (msg == kWriterNews) WriterNews();
  });
}

EnclosureDownload::~EnclosureDownload() {
  // A file being put in place is finished first, a half-written one removed; the end is no longer told.
  writer_.reset();
  loop_.destroyWindow(window_);
}

void EnclosureDownload::UpdateSetup(Settings settings) { settings_ = std::move(settings); }

bool EnclosureDownload::IsEnclosureLink(std::string_view url) const {
  std::string extension = LowerCase(UrlFileExtension(url));
  if (extension.empty()) return false;
  return std::find(settings_.podTypes.begin(), settings_.podTypes.end(), extension) != settings_.podTypes.end();
}

std::filesystem::path EnclosureDownload::SavePath(std::string_view url) const {
  return settings_.podFolder / StripPod(url);
}

void EnclosureDownload::Follow(const std::string& url, int podView) {
  if (!IsWebAddress(url)) return;
  if (podView == 0 || podView == 2) events_.OpenUrl(url);
  if ((podView == 1 || podView == 2) && !running_) Start(url);
}

void EnclosureDownload::Stop() {
  if (running_ && !requestOutcome_) Fail("The download was stopped");
}

void EnclosureDownload::Start(const std::string& url) {
  retired_.reset();
  writer_.reset();
  running_ = true;
  readingPaused_ = false;
  requestOutcome_.reset();
  url_ = url;
  path_ = SavePath(url);
  failure_.clear();
  pending_.clear();
  received_ = 0;
  events_.OnDownloadStarted(url_, path_);

  std::error_code folderError;
  std::filesystem::create_directories(settings_.podFolder, folderError);
  if (folderError) {
    failure_ = "Cannot create the folder " + settings_.podFolder.string() + ": " + folderError.message();
    RequestDone(0);
    return;
  }

  httpPod_ = std::make_unique<net::THttpCli>(loop_);
  httpPod_->SetSocksLevel("5");
  httpPod_->URL = url;
  httpPod_->OnHeaderData = [this](net::THttpCli&) { lastByte_ = std::chrono::steady_clock::now(); };
  httpPod_->OnHeaderEnd = [this](net::THttpCli&) { HeaderEnd(); };
  httpPod_->OnDocData = [this](net::THttpCli&, const char* buffer, int len) { Data(buffer, len); };
  httpPod_->OnRequestDone = [this](net::THttpCli&, net::THttpRequest, int error) { RequestDone(error); };
  lastByte_ = std::chrono::steady_clock::now();
  int checkMs = std::max(kMinIdleCheckMs, settings_.responseTimeMs / kIdleChecksPerResponseTime);
  loop_.setTimer(window_, kIdleCheckTimer, std::chrono::milliseconds(checkMs));
  try {
    httpPod_->GetASync();
  } catch (const net::EHttpException& exception) {
    failure_ = exception.what();
    RequestDone(exception.ErrorCode);
  }
}

void EnclosureDownload::HeaderEnd() {
  int status = httpPod_->StatusCode();
  if (status < 200 || status >= 300 || !failure_.empty()) return;
  if (httpPod_->ContentLength() > kMaxEnclosureBytes) {
    Fail("The enclosure is larger than 4 GiB");
    return;
  }
  try {
    writer_ = std::make_unique<EnclosureWriter>(std::make_unique<platform::ReplacementFile>(path_, disk_), loop_,
                                                window_, kWriterNews);
    pending_.reserve(kWriteBytes);
  } catch (const platform::FileError& error) {
    Fail(error.what());
  }
}

void EnclosureDownload::Data(const char* buffer, int len) {
  lastByte_ = std::chrono::steady_clock::now();
  if (!writer_ || !failure_.empty()) return;
  received_ += len;
  if (received_ > kMaxEnclosureBytes) {
    Fail("The enclosure is larger than 4 GiB");
    return;
  }
  // Blocks arrive a few KiB at a time; the file is written in larger pieces.
  pending_.append(buffer, static_cast<std::size_t>(len));
  if (pending_.size() >= kWriteBytes) HandOverPending();
  events_.OnDownloadProgress(received_, httpPod_->ContentLength());
}

void EnclosureDownload::HandOverPending() {
  const std::size_t backlog = writer_->Write(std::exchange(pending_, {}));
  pending_.reserve(kWriteBytes);
  if (!readingPaused_ && backlog >= kPauseBacklogBytes && writer_->TellWhenDownTo(kResumeBacklogBytes)) {
    readingPaused_ = true;
    httpPod_->CtrlSocket().Pause();
  }
}

void EnclosureDownload::RequestDone(int error) {
  loop_.killTimer(window_, kIdleCheckTimer);
  DownloadOutcome outcome{url_, path_, false, failure_};
  if (outcome.message.empty()) {
    int status = httpPod_ ? httpPod_->StatusCode() : 0;
    long long declared = httpPod_ ? httpPod_->ContentLength() : -1;
    if (error != 0)
      outcome.message = net::RequestErrorText(*httpPod_, error);
    else if (status < 200 || status >= 300)
      outcome.message = std::to_string(status) + " " + httpPod_->ReasonPhrase();
    else if (!writer_)
      outcome.message = "No enclosure arrived";
    else if (declared >= 0 && received_ != declared)
      outcome.message = std::to_string(received_) + " of " + std::to_string(declared) + " declared bytes arrived";
  }
  // The client raised this event; it is freed when the next download starts or with this object.
  retired_ = std::move(httpPod_);
  readingPaused_ = false;
  if (!writer_) {
    pending_.clear();
    Ended(outcome);
    return;
  }
  // The download ends once the writer has: the file put in place, or the half-written one removed.
  requestOutcome_ = outcome;
  if (outcome.message.empty()) {
    writer_->Write(std::exchange(pending_, {}));
    writer_->Commit();
  } else {
    writer_->Cancel();
  }
  pending_ = {};
  if (writer_->ended()) WriterNews();  // it failed before: its news has been heard
}

void EnclosureDownload::WriterNews() {
  if (!writer_) return;
  if (writer_->ended()) {
    // Before the request's end only a failure ends the writer: the disk refused a piece.
    if (!requestOutcome_) return Fail(writer_->failure());
    DownloadOutcome outcome = *requestOutcome_;
    if (outcome.message.empty()) {
      outcome.saved = writer_->committed();
      outcome.message = writer_->failure();
    }
    writer_.reset();
    Ended(outcome);
    return;
  }
  if (readingPaused_) {
    readingPaused_ = false;
    lastByte_ = std::chrono::steady_clock::now();  // the time paused was the disk's, not the server's
    httpPod_->CtrlSocket().Resume();
  }
}

void EnclosureDownload::Ended(const DownloadOutcome& outcome) {
  running_ = false;
  events_.OnDownloadEnded(outcome);
}

void EnclosureDownload::Fail(std::string message) {
  if (failure_.empty()) failure_ = std::move(message);
  pending_.clear();
  if (httpPod_) httpPod_->Abort();
}

void EnclosureDownload::CheckTime() {
  if (!running_ || !failure_.empty() || readingPaused_) return;
  if (std::chrono::steady_clock::now() - lastByte_ >= std::chrono::milliseconds(settings_.responseTimeMs))
    Fail("No data arrived for " + std::to_string(settings_.responseTimeMs) + " ms");
}

}  // namespace wendrel::app
