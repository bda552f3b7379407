/*
 * Drives EnclosureDownload against a scripted local HTTP server on the current message loop, with
 * RecordingEvents collecting progress, open, start and end events. The fixture gives each download
 * the .mp3 and .pdf pod types, a pod folder inside a temporary folder and the response time. A
 * test starts a download with Follow or SaveAs, pumps the loop until downloadsEnded grows, then
 * checks the outcome, the saved bytes and the folder listing. Parameterised cases check that a
 * failed download leaves no file and keeps an earlier one. HeldDisk stalls writes made off the
 * loop thread, showing that files are written beside the loop and that reading waits for the disk.
 */
#include "app/poll/enclosure_download.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <ostream>
#include <thread>

#include "app/feed/local_file_names.h"
#include "tests/app/poll/recording_events.h"
#include "tests/app/store/coded_bodies.h"
#include "tests/app/store/full_disk.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

namespace peers = net::testpeers;
using testing::Answer;
using testing::FullDisk;
using testing::PumpFor;
using testing::PumpUntil;
using testing::RecordingEvents;
using testsupport::TempFolder;

// Long enough that a download that goes on is not given up on a loaded machine.
constexpr int kResponseTimeMs = 1000;
// Values for Follow's second argument. 0 only opens the link in a player, 1 only saves it, and 2
// does both.
constexpr int kPlayOnly = 0;
constexpr int kSaveOnly = 1;
constexpr int kPlayAndSave = 2;

class EnclosureDownloadTest : public ::testing::Test {
 protected:
  // Aggregate order is pod types, pod folder, then response time in milliseconds.
  EnclosureDownload::Settings Settings() const { return {{".mp3", ".pdf"}, podFolder_, kResponseTimeMs}; }

  // UpdateSetup runs before the download is returned, so the pod types and the folder are known
  // before any Follow. Tests that need write failures or stalls pass their own Disk.
  std::unique_ptr<EnclosureDownload> NewDownload(const platform::Disk& disk = platform::RealDisk()) {
    auto download = std::make_unique<EnclosureDownload>(loop_, events_, disk);
    download->UpdateSetup(Settings());
    return download;
  }

  // The count lets a test that runs several downloads wait for the next outcome only. It gives up
  // after 10000 ms and returns false, so an ASSERT stops the test instead of hanging it.
  bool WaitForEnd(std::size_t count = 1) {
    return PumpUntil(
        loop_, [&] { return events_.downloadsEnded.size() >= count; }, 10000);
  }

  // Each entry is followed by ";", so counting ";" counts the files. The error_code overload turns
  // a folder that is not there yet into an empty listing instead of an exception.
  std::string Listing() const {
    std::string listing;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(podFolder_, error))
      listing += entry.path().filename().string() + ";";
    return listing;
  }

  // The loop of the thread that builds the fixture. HeldDisk also treats the thread that builds it
  // as the loop thread.
  platform::MessageLoop& loop_ = platform::MessageLoop::current();
  TempFolder folder_;
  // Initialised from folder_, so it must stay declared after folder_.
  std::filesystem::path podFolder_ = folder_ / "podfiles";
  peers::ScriptedHttpServer server_;
  RecordingEvents events_;
};

// The extension is matched on the path without case, and the query is ignored. So an extension
// inside the query does not count, and "mp3" without the dot does not match.
TEST_F(EnclosureDownloadTest, LinkTypesComeFromThePodTypes) {
  auto download = NewDownload();
  EXPECT_TRUE(download->IsEnclosureLink("http://example.com/show/Episode.MP3"));
  EXPECT_TRUE(download->IsEnclosureLink("http://example.com/paper.pdf"));
  EXPECT_FALSE(download->IsEnclosureLink("http://example.com/page.html"));
  EXPECT_FALSE(download->IsEnclosureLink("http://example.com/mp3"));
  EXPECT_TRUE(download->IsEnclosureLink("https://media.example.fm/ep42.mp3?source=feed&id=42"));
  EXPECT_FALSE(download->IsEnclosureLink("http://example.com/get?file=ep42.mp3"));
}

TEST_F(EnclosureDownloadTest, SavedBytesEqualTheEnclosureInAFolderMadeForThem) {
  std::string body;
  // 200000 bytes cycling through all 256 byte values, so any changed, dropped or translated byte
  // shows in the comparison.
  for (int i = 0; i < 200000; ++i) body += static_cast<char>(i * 7 % 256);
  server_.Route("/show/episode.mp3", peers::Script({peers::Send(Answer("200 OK", body))}));
  auto download = NewDownload();
  const std::string url = server_.Url("/show/episode.mp3");
  download->Follow(url, kSaveOnly);
  // The download is busy as soon as Follow returns, before the loop has run.
  EXPECT_TRUE(download->busy());
  ASSERT_TRUE(WaitForEnd());
  const DownloadOutcome& outcome = events_.downloadsEnded[0];
  EXPECT_TRUE(outcome.saved) << outcome.message;
  EXPECT_EQ(outcome.file, podFolder_ / StripPod(url));
  EXPECT_EQ(platform::ReadFileBytes(outcome.file), body);
  // The last progress pair is bytes received and bytes expected, both equal to the body size once
  // it is complete.
  EXPECT_EQ(events_.lastProgress,
            std::make_pair(static_cast<long long>(body.size()), static_cast<long long>(body.size())));
  EXPECT_TRUE(events_.opened.empty()) << "a saved enclosure is never opened";
  EXPECT_FALSE(download->busy());
}

// Episodes told apart only by their query are fetched whole and saved as files of their own, each ending in
// the path's extension; the same address again replaces its own file.
TEST_F(EnclosureDownloadTest, EpisodesToldApartByTheirQueryAreSavedApart) {
  auto download = NewDownload();
  // The third episode repeats id=12, so it must replace that file, leaving two files in the
  // listing.
  const std::pair<const char*, const char*> episodes[] = {
      {"/get.mp3?id=12", "episode 12"}, {"/get.mp3?id=11", "episode 11"}, {"/get.mp3?id=12", "episode 12 again"}};
  for (const auto& [path, body] : episodes) {
    server_.Route(path, peers::Script({peers::Send(Answer("200 OK", body))}));
    download->Follow(server_.Url(path), kSaveOnly);
    // Waits for one more outcome than there is now, so each pass checks its own download.
    ASSERT_TRUE(WaitForEnd(events_.downloadsEnded.size() + 1)) << path;
    const DownloadOutcome& outcome = events_.downloadsEnded.back();
    ASSERT_TRUE(outcome.saved) << path << ": " << outcome.message;
    EXPECT_EQ(outcome.file, podFolder_ / StripPod(server_.Url(path)));
    EXPECT_EQ(outcome.file.extension(), ".mp3");
  }
  EXPECT_EQ(platform::ReadFileBytes(podFolder_ / StripPod(server_.Url("/get.mp3?id=12"))), "episode 12 again");
  EXPECT_EQ(platform::ReadFileBytes(podFolder_ / StripPod(server_.Url("/get.mp3?id=11"))), "episode 11");
  const std::string listing = Listing();
  EXPECT_EQ(std::count(listing.begin(), listing.end(), ';'), 2) << listing;
}

// An enclosure sent chunked or gzip-coded is saved as it was before it was coded.
TEST_F(EnclosureDownloadTest, CodedEnclosuresAreSavedDecoded) {
  std::string body;
  for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 7 % 251);
  const std::string gzip = testing::Deflate(body, testing::Deflated::Gzip);
  // The chunked body comes in 4096-byte chunks. The gzip answer declares the coded length, not the
  // decoded one.
  const std::pair<const char*, std::string> answers[] = {
      {"/chunked.mp3", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + testing::Chunked(body, 4096)},
      {"/gzip.mp3", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size()) +
                        "\r\n\r\n" + gzip},
  };
  auto download = NewDownload();
  for (const auto& [path, answer] : answers) {
    server_.Route(path, peers::Script({peers::Send(answer)}));
    download->Follow(server_.Url(path), kSaveOnly);
    ASSERT_TRUE(WaitForEnd(events_.downloadsEnded.size() + 1)) << path;
    const DownloadOutcome& outcome = events_.downloadsEnded.back();
    ASSERT_TRUE(outcome.saved) << path << ": " << outcome.message;
    // Compared with == so that a failure prints the path and not 300000 bytes of body.
    EXPECT_TRUE(platform::ReadFileBytes(outcome.file) == body) << path << ": the saved file differs";
  }
}

// Playing with no program to play the link says so; a download asked for at the same time still runs.
TEST_F(EnclosureDownloadTest, FollowSaysWhenNoProgramPlaysTheLink) {
  server_.Route("/show.mp3", peers::Script({peers::Send(Answer("200 OK", "sound"))}));
  auto download = NewDownload();
  const std::string url = server_.Url("/show.mp3");
  events_.hasPlayer = false;
  // With no player, both Follow calls that ask for play return false. The save half of
  // kPlayAndSave still starts, as busy() shows.
  EXPECT_FALSE(download->Follow(url, kPlayOnly));
  EXPECT_FALSE(download->busy());
  EXPECT_FALSE(download->Follow(url, kPlayAndSave));
  EXPECT_TRUE(download->busy());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(events_.downloadsEnded[0].saved) << events_.downloadsEnded[0].message;
  events_.hasPlayer = true;
  EXPECT_TRUE(download->Follow(url, kPlayOnly));
  // opened records each play attempt, including the two made with no player, hence three.
  EXPECT_EQ(events_.opened.size(), 3u);
}

// A link saved under a name the user chose is written as an enclosure is, one download at a time, and only
// from the web.
TEST_F(EnclosureDownloadTest, SaveAsWritesTheLinkToTheChosenFile) {
  const std::string body(300000, 'z');
  server_.Route("/archive.zip", peers::Script({peers::Send(Answer("200 OK", body))}));
  auto download = NewDownload();
  const std::string url = server_.Url("/archive.zip");
  const std::filesystem::path chosen = folder_ / "Downloads" / "archive.zip";
  // A file address and an http address with no host are refused before anything starts, so nothing
  // is busy afterwards.
  for (const char* notWeb : {"file:///etc/passwd", "http:///archive.zip"})
    EXPECT_FALSE(download->SaveAs(notWeb, chosen)) << notWeb;
  EXPECT_FALSE(download->busy());
  ASSERT_TRUE(download->SaveAs(url, chosen));
  // Refused while the first save runs. events_.downloads later holds only the first URL.
  EXPECT_FALSE(download->SaveAs(url, folder_ / "second.zip")) << "one download at a time";
  ASSERT_TRUE(WaitForEnd());
  const DownloadOutcome& outcome = events_.downloadsEnded[0];
  EXPECT_TRUE(outcome.saved) << outcome.message;
  EXPECT_EQ(outcome.file, chosen);
  EXPECT_EQ(platform::ReadFileBytes(chosen), body);
  EXPECT_EQ(events_.downloads, std::vector<std::string>{url});
  EXPECT_TRUE(events_.opened.empty());
}

struct FailureCase {
  const char* name;
  std::string script;
  // Filled in only by the Stopped case below.
  bool stop = false;          // the user stops the download at its first progress
  std::size_t diskBytes = 0;  // a disk that fills after this many bytes; 0: the real disk
};

// Lets gtest print a failing case by its name instead of its script bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class EnclosureFailureTest : public EnclosureDownloadTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case puts a file under the name the download would use. After the failure, that file must
// keep its bytes and be the only entry, so no partial or temporary file is left.
TEST_P(EnclosureFailureTest, LeavesNoFileAndTheEarlierOneIntact) {
  const FailureCase& c = GetParam();
  server_.Route("/episode.mp3", c.script);
  const std::string url = server_.Url("/episode.mp3");
  std::filesystem::create_directories(podFolder_);
  platform::ReplaceFile(podFolder_ / StripPod(url), "the earlier episode");
  FullDisk disk(c.diskBytes);
  // diskBytes of 0 keeps the real disk, and the FullDisk built above stays unused.
  auto download = c.diskBytes ? NewDownload(disk) : NewDownload();
  // Stops from inside the first progress event, while bytes are still arriving.
  if (c.stop) events_.onDownloadProgress = [&] { download->Stop(); };
  download->Follow(url, kSaveOnly);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_FALSE(events_.downloadsEnded[0].saved);
  EXPECT_FALSE(events_.downloadsEnded[0].message.empty());
  EXPECT_EQ(platform::ReadFileBytes(podFolder_ / StripPod(url)), "the earlier episode");
  EXPECT_EQ(Listing(), StripPod(url) + ";");
}

const std::string kFirstBytes(50000, 'a');

// Hang and DeclaredFiveGiB stall after 50000 of the declared bytes, so they end through the
// response time. CutShort closes early. BrokenChunks follows one 4-byte chunk with data that is no
// chunk line. ChunkedCutShort lacks the closing chunk. GzipCutShort sends only 20 bytes of the
// gzip stream. The two disk cases fill it after 1000 and 300000 bytes.
const FailureCase kFailures[] = {
    {"Stopped",
     peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 900000\r\n\r\n" + kFirstBytes), peers::Hang()}),
     true},
    {"NotFoundPage", peers::Script({peers::Send(Answer("404 Not Found", "<html>No such episode</html>"))})},
    {"Hang",
     peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 900000\r\n\r\n" + kFirstBytes), peers::Hang()})},
    {"CutShort", peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 900000\r\n\r\n" + kFirstBytes)})},
    {"DeclaredFiveGiB",
     peers::Script(
         {peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 5368709120\r\n\r\n" + kFirstBytes), peers::Hang()})},
    {"FullDisk", peers::Script({peers::Send(Answer("200 OK", kFirstBytes))}), false, 1000},
    {"UnknownCoding", peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Encoding: br\r\n\r\n" + kFirstBytes)})},
    {"BrokenChunks",
     peers::Script({peers::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nAAAA\r\n" + kFirstBytes)})},
    {"ChunkedCutShort",
     peers::Script({peers::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nAAAA\r\n")})},
    {"GzipCutShort",
     peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
                                testing::Deflate(kFirstBytes, testing::Deflated::Gzip).substr(0, 20))})},
    {"FullDiskWhileArriving",
     peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 9000000\r\n\r\n" + std::string(1 << 20, 'a')),
                    peers::Hang()}),
     false, 300000},
};

// Each instance is suffixed with its case name, such as
// Enclosures/EnclosureFailureTest.LeavesNoFileAndTheEarlierOneIntact/Hang.
INSTANTIATE_TEST_SUITE_P(Enclosures, EnclosureFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Plain "..", percent-encoded slashes and dots, and a 300-character name must all map to a file
// directly inside the pod folder, with a name under 256 bytes. The real download afterwards uses a
// route of "*", so whatever path the client sends is answered.
TEST_F(EnclosureDownloadTest, HostileAddressesAreSavedInsideThePodFolder) {
  auto download = NewDownload();
  for (const std::string& url :
       {std::string("http://x.example/../../etc/passwd.mp3"), std::string("http://x.example/..%2f..%2fescape.mp3"),
        std::string("http://x.example/%2e%2e/%2F/a.mp3"), "http://x.example/" + std::string(300, 'n') + ".mp3"}) {
    std::filesystem::path path = download->SavePath(url);
    EXPECT_EQ(path.parent_path(), podFolder_) << url;
    EXPECT_LT(path.filename().string().size(), 256u) << url;
  }
  server_.Route("*", peers::Script({peers::Send(Answer("200 OK", "episode"))}));
  const std::string url = server_.Url("/a/..%2f..%2f../escape.mp3");
  download->Follow(url, kSaveOnly);
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(events_.downloadsEnded[0].saved) << events_.downloadsEnded[0].message;
  EXPECT_EQ(Listing(), StripPod(url) + ";");
}

// A download killed with the program leaves its partial file; the next download into the folder removes it.
TEST_F(EnclosureDownloadTest, PartialFileOfAKilledDownloadIsRemovedByTheNext) {
  // The child exits at once and is reaped, so its pid names a process that has ended. The partial
  // file built from it stands for the temporary file of a download killed with its program.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  std::filesystem::create_directories(podFolder_);
  const std::string partial = "old.mp3.tmp-" + std::to_string(ended) + "-p1";
  std::ofstream(podFolder_ / partial) << "half an episode";
  server_.Route("/new.mp3", peers::Script({peers::Send(Answer("200 OK", "episode"))}));
  auto download = NewDownload();
  const std::string url = server_.Url("/new.mp3");
  download->Follow(url, kSaveOnly);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(events_.downloadsEnded[0].saved) << events_.downloadsEnded[0].message;
  // Only the new episode is left; the partial file of the ended process was removed.
  EXPECT_EQ(Listing(), StripPod(url) + ";");
}

TEST_F(EnclosureDownloadTest, LinkWhileBusyIsOnlyPlayed) {
  // Sends 2 of 900000 declared bytes, waits half the response time, sends 2 more, then hangs. This
  // keeps the download busy without letting it time out during the test.
  server_.Route("/long.mp3", peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 900000\r\n\r\nab"),
                                            peers::Sleep(kResponseTimeMs / 2), peers::Send("cd"), peers::Hang()}));
  auto download = NewDownload();
  download->Follow(server_.Url("/long.mp3"), kSaveOnly);
  // Gives the first request time to start before the other links arrive.
  PumpFor(loop_, 50);
  // While busy, a save-only link is dropped. Play-and-save only plays, and a file address does
  // neither, as the two vectors show.
  download->Follow(server_.Url("/other.mp3"), kSaveOnly);
  download->Follow(server_.Url("/third.mp3"), kPlayAndSave);
  download->Follow("file:///etc/passwd.mp3", kPlayAndSave);
  EXPECT_EQ(events_.downloads, std::vector<std::string>{server_.Url("/long.mp3")});
  EXPECT_EQ(events_.opened, std::vector<std::string>{server_.Url("/third.mp3")});
  download->Stop();
  ASSERT_TRUE(WaitForEnd());
  // The server saw only the first request.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A disk that holds back every write made off the loop thread until it is let go, as a slow disk holds
// the flush of a large file.
class HeldDisk : public platform::Disk {
 public:
  // A write from any thread other than the one that built the disk sets heldBack_ and waits until
  // LetGo. A write on that thread is only counted. Both then go to the real disk.
  ssize_t Write(int fd, const char* data, std::size_t size) const override {
    if (std::this_thread::get_id() != loopThread_) {
      heldBack_ = true;
      release_.wait();
    } else {
      ++loopThreadWrites_;
    }
    return platform::RealDisk().Write(fd, data, size);
  }
  bool heldBack() const { return heldBack_; }
  int loopThreadWrites() const { return loopThreadWrites_; }
  // letGone_ keeps a second call from setting the promise twice, which would throw
  // std::future_error.
  void LetGo() {
    if (!letGone_) letGo_.set_value();
    letGone_ = true;
  }

 private:
  bool letGone_ = false;
  // Captured at construction, so the disk must be built on the loop thread.
  std::thread::id loopThread_ = std::this_thread::get_id();
  mutable std::atomic<bool> heldBack_ = false;
  mutable std::atomic<int> loopThreadWrites_ = 0;
  std::promise<void> letGo_;
  // Initialised from letGo_, so it must stay declared after it.
  std::shared_future<void> release_ = letGo_.get_future().share();
};

// Lets the disk go however a test ends, before the download waits for the write it holds.
struct LetGoAtEnd {
  HeldDisk& disk;
  ~LetGoAtEnd() { disk.LetGo(); }
};

TEST_F(EnclosureDownloadTest, TheFileIsPutInPlaceBesideTheLoopAndTheDownloadEndsAfter) {
  const std::string body(200000, 'e');  // less than one write: all of it is written at the end
  server_.Route("/episode.mp3", peers::Script({peers::Send(Answer("200 OK", body))}));
  HeldDisk disk;
  auto download = NewDownload(disk);
  const LetGoAtEnd letGo{disk};
  const std::string url = server_.Url("/episode.mp3");
  download->Follow(url, kSaveOnly);
  // Waits until the whole body has come and its one write is held off the loop.
  ASSERT_TRUE(PumpUntil(loop_, [&] { return disk.heldBack(); }));
  // The loop runs on while the file is written: the download is busy and not yet over, and stopping it now
  // no longer loses the enclosure that has come.
  PumpFor(loop_, 50);
  EXPECT_TRUE(download->busy());
  EXPECT_TRUE(events_.downloadsEnded.empty());
  // Stopping once all bytes are in does not lose them: the outcome below is still saved.
  download->Stop();
  disk.LetGo();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(events_.downloadsEnded[0].saved) << events_.downloadsEnded[0].message;
  EXPECT_EQ(platform::ReadFileBytes(podFolder_ / StripPod(url)), body);
  EXPECT_FALSE(download->busy());
}

// While the disk lags behind, reading pauses: the download holds a few pieces at most, it is not given up for
// the time it waits, and a server that has sent everything and closed meanwhile is read to its last byte
// once the disk catches up. No piece is ever written on the loop thread.
TEST_F(EnclosureDownloadTest, ReadingWaitsForASlowDiskAndTheCloseWaitsForTheData) {
  // 4 MiB of data, far more than the pieces a download holds while the disk is held.
  std::string body(4 << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  server_.Route("/long.mp3", peers::Script({peers::Send(Answer("200 OK", body))}));
  HeldDisk disk;
  auto download = NewDownload(disk);
  const LetGoAtEnd letGo{disk};
  const std::string url = server_.Url("/long.mp3");
  download->Follow(url, kSaveOnly);
  ASSERT_TRUE(PumpUntil(loop_, [&] { return disk.heldBack(); }));
  // Twice the response time passes with the disk held. No end event must follow, so waiting on the
  // disk does not count as a silent server.
  PumpFor(loop_, 2 * kResponseTimeMs);
  // Progress stays at 1 MiB or less, so reading paused instead of buffering the rest.
  EXPECT_LE(events_.lastProgress.first, 1 << 20) << "reading went on while the disk held its writes";
  EXPECT_TRUE(events_.downloadsEnded.empty());
  disk.LetGo();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(events_.downloadsEnded[0].saved) << events_.downloadsEnded[0].message;
  EXPECT_TRUE(platform::ReadFileBytes(podFolder_ / StripPod(url)) == body) << "the saved file differs";
  // No piece was written on the loop thread during the whole download.
  EXPECT_EQ(disk.loopThreadWrites(), 0);
}

}  // namespace
}  // namespace wendrel::app
