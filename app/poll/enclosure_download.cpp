#include "app/poll/enclosure_download.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/feed/local_file_names.h"
#include "app/feed/web_address.h"
#include "platform/replacement_file.h"
#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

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

}  // namespace

std::string NoPlayerMessage(std::string_view url) { return "No program was found to play " + std::string(url); }

EnclosureDownload::EnclosureDownload(platform::MessageLoop& loop, PollEvents& events, const platform::Disk& disk)
    : loop_(loop), events_(events), disk_(disk) {
  window_ = loop_.createWindow([this](unsigned msg, std::uintptr_t, std::intptr_t) {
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
  std::string extension = platform::LowerCase(UrlFileExtension(url));
  if (extension.empty()) return false;
  return std::find(settings_.podTypes.begin(), settings_.podTypes.end(), extension) != settings_.podTypes.end();
}

std::filesystem::path EnclosureDownload::SavePath(std::string_view url) const {
  return settings_.podFolder / StripPod(url);
}

bool EnclosureDownload::Follow(const std::string& url, int podView) {
  if (!IsWebAddress(url)) return true;
  bool played = true;
  if (podView == 0 || podView == 2) played = events_.OpenUrl(url);
  if ((podView == 1 || podView == 2) && !running_) Start(url, SavePath(url));
  return played;
}

bool EnclosureDownload::SaveAs(const std::string& url, const std::filesystem::path& file) {
  if (!IsWebAddress(url) || running_) return false;
  Start(url, file);
  return true;
}

void EnclosureDownload::Stop() {
  if (running_ && !requestOutcome_) Fail("The download was stopped");
}

void EnclosureDownload::Start(const std::string& url, const std::filesystem::path& file) {
  retired_.reset();
  writer_.reset();
  running_ = true;
  requestOutcome_.reset();
  url_ = url;
  path_ = file;
  pending_.clear();
  events_.OnDownloadStarted(url_, path_);

  const std::filesystem::path folder = path_.parent_path();
  std::error_code folderError;
  std::filesystem::create_directories(folder, folderError);
  if (folderError) {
    Ended({url_, path_, false, "Cannot create the folder " + folder.string() + ": " + folderError.message()});
    return;
  }

  BodyFetch::Setup setup;
  setup.url = url;
  setup.maxBytes = static_cast<std::size_t>(kMaxEnclosureBytes);
  setup.times.idle = std::chrono::milliseconds(settings_.responseTimeMs);
  setup.checkEvery =
      std::chrono::milliseconds(std::max(kMinIdleCheckMs, settings_.responseTimeMs / kIdleChecksPerResponseTime));
  setup.undoCodings = true;
  setup.sink = [this](const char* data, std::size_t size) { Data(data, size); };
  setup.bodyBegins = [this] { BodyBegins(); };
  setup.tooLargeText = "The enclosure is larger than 4 GiB";
  setup.timedOutText = "No data arrived for " + std::to_string(settings_.responseTimeMs) + " ms";
  fetch_ = std::make_unique<BodyFetch>(loop_, std::move(setup), [this](BodyFetch&) { Fetched(); });
  fetch_->Start();
}

void EnclosureDownload::BodyBegins() {
  try {
    writer_ = std::make_unique<EnclosureWriter>(std::make_unique<platform::ReplacementFile>(path_, disk_), loop_,
                                                window_, kWriterNews);
    pending_.reserve(kWriteBytes);
  } catch (const platform::FileError& error) {
    Fail(error.what());
  }
}

void EnclosureDownload::Data(const char* buffer, std::size_t size) {
  if (!writer_) return;
  // Blocks arrive a few KiB at a time; the file is written in larger pieces.
  pending_.append(buffer, size);
  if (pending_.size() >= kWriteBytes) HandOverPending();
  events_.OnDownloadProgress(fetch_->received(), fetch_->declaredLength());
}

void EnclosureDownload::HandOverPending() {
  const std::size_t backlog = writer_->Write(std::exchange(pending_, {}));
  pending_.reserve(kWriteBytes);
  if (!fetch_->paused() && backlog >= kPauseBacklogBytes && writer_->TellWhenDownTo(kResumeBacklogBytes))
    fetch_->Pause();
}

void EnclosureDownload::Fetched() {
  const FetchedBody& fetched = fetch_->outcome();
  DownloadOutcome outcome{url_, path_, false, fetched.message};
  // Only a whole body, its codings undone, is saved.
  if (fetched.status == FetchStatus::Received) outcome.message = writer_ ? "" : "No enclosure arrived";
  // The fetch raised this event; it is freed when the next download starts or with this object.
  retired_ = std::move(fetch_);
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
  // The time paused was the disk's, not the server's.
  if (fetch_ && fetch_->paused()) fetch_->Resume();
}

void EnclosureDownload::Ended(const DownloadOutcome& outcome) {
  running_ = false;
  events_.OnDownloadEnded(outcome);
}

void EnclosureDownload::Fail(std::string message) {
  pending_.clear();
  if (fetch_) fetch_->Abort(std::move(message));
}

}  // namespace wendrel::app
