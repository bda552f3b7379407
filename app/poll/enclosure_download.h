#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/poll/enclosure_writer.h"
#include "app/poll/poll_events.h"
#include "app/store/body_fetch.h"
#include "platform/file_replace.h"
#include "platform/message_loop.h"

namespace wendrel::app {

// An enclosure larger than this is refused, also when its answer only declares it.
inline constexpr long long kMaxEnclosureBytes = 4LL << 30;
// A link to save while a download runs waits for it: one download at a time.
inline constexpr std::string_view kDownloadRunningMessage =
    "Another download is still running; save this file once it has ended.";

// What the user is told when no program plays an enclosure: "No program was found to play " and the link.
std::string NoPlayerMessage(std::string_view url);

// Enclosure links of article pages: plays them through the desktop, saves them into the enclosure
// folder, or both. One download at a time, asynchronous, into a new file that replaces an earlier one
// of the same name only once the whole enclosure has arrived. The file is written beside the loop
// thread; while the disk lags behind the network, reading pauses.
class EnclosureDownload {
 public:
  struct Settings {
    std::vector<std::string> podTypes;  // lower case, with the dot
    std::filesystem::path podFolder;
    int responseTimeMs = 5000;  // a download without a byte for this long is given up
  };

  EnclosureDownload(platform::MessageLoop& loop, PollEvents& events, const platform::Disk& disk = platform::RealDisk());
  ~EnclosureDownload();
  EnclosureDownload(const EnclosureDownload&) = delete;
  EnclosureDownload& operator=(const EnclosureDownload&) = delete;

  void UpdateSetup(Settings settings);

  // True when the link's file extension, lower-cased, is one of the enclosure types.
  bool IsEnclosureLink(std::string_view url) const;
  // podView 0 plays, 1 saves, 2 does both. Only http(s) links are played or saved; a link that comes
  // while a download runs is only played. False when the link was to be played and no program took it.
  bool Follow(const std::string& url, int podView);
  // Saves an http(s) link as the file, written as an enclosure is; false (and nothing done) for any other
  // link or while a download runs.
  bool SaveAs(const std::string& url, const std::filesystem::path& file);
  // Aborts the running download; the earlier file of that name stays as it was. A download whose last
  // byte has come is no longer stopped: its file is being written out.
  void Stop();
  bool busy() const { return running_; }
  // Where a link is saved: the enclosure folder and the link's own local name.
  std::filesystem::path SavePath(std::string_view url) const;

 private:
  void Start(const std::string& url, const std::filesystem::path& file);
  // The 2xx answer's body begins: the writer is set up.
  void BodyBegins();
  void Data(const char* buffer, std::size_t size);
  void Fetched();
  // The writer has written a piece or has ended.
  void WriterNews();
  void Ended(const DownloadOutcome& outcome);
  // Hands the bytes received so far to the writer, and pauses reading while it is behind.
  void HandOverPending();
  void Fail(std::string message);

  platform::MessageLoop& loop_;
  PollEvents& events_;
  const platform::Disk& disk_;
  Settings settings_;
  platform::WindowId window_ = platform::kNoWindow;
  std::unique_ptr<BodyFetch> fetch_;
  std::unique_ptr<EnclosureWriter> writer_;
  std::string pending_;                 // received bytes not yet handed to the writer
  std::unique_ptr<BodyFetch> retired_;  // the fetch of the last download, freed at the next
  bool running_ = false;
  // The request has ended with this outcome; the download ends once the writer has too.
  std::optional<DownloadOutcome> requestOutcome_;
  std::string url_;
  std::filesystem::path path_;
};

}  // namespace wendrel::app
