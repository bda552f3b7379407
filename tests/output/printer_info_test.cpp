/*
 * Tests how the default printer's paper is read and turned into page sizes. Each fixture test
 * starts a private CUPS scheduler from configuration written into a temporary folder, points the
 * client environment at its socket and home folder, and creates a default queue whose user options
 * decide the media and orientation read back. Other tests cover an absent scheduler, one that
 * never answers, the media-name table and the cap on bitmap size.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "output/filter_print.h"
#include "output/printer_info.h"
#include "tests/support/temp_folder.h"

// Declared for posix_spawn, which passes the test's own environment on to cupsd.
extern char** environ;

namespace wendrel::output {
namespace {

namespace fs = std::filesystem;

// Reads the default printer in a thread of its own: the CUPS library keeps the server and home folder it
// first saw for the life of a thread.
TXpPaper ReadInFreshThread(std::chrono::milliseconds bound = kPrinterAnswerBound) {
  TXpPaper paper;
  // The lambda writes paper by reference, and join ensures the write is done before it is
  // returned.
  std::thread([&] { paper = ReadDefaultPaper(bound); }).join();
  return paper;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Remembers whether the variable existed and its old value, so the destructor restores it or
    // removes it.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A CUPS scheduler of the test's own, listening on a Unix socket in a temporary folder, with one queue
// made the default.
class PrivateCups : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scheduler configuration points into these folders; .cups, under the folder that becomes
    // HOME, takes the user's lpoptions.
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", ".cups"})
      fs::create_directories(folder_.path() / sub);
    const std::string dir = folder_.path().string();
    // Listens only on a Unix socket in the folder, with the web interface and browsing off and all
    // requests allowed, so lpadmin works without authentication.
    std::ofstream(folder_.path() / "cupsd.conf")
        << "Listen " << dir
        << "/cups.sock\nLogLevel warn\nWebInterface No\n"
           "Browsing Off\nDefaultAuthType None\n"
           "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
           "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
    // Every server path, logs included, stays inside the temporary folder; FileDevice Yes allows
    // the file: device URI the queue uses.
    std::ofstream(folder_.path() / "cups-files.conf")
        << "ServerRoot " << dir << "\nRequestRoot " << dir << "/spool\nCacheDir " << dir << "/cache\nStateDir " << dir
        << "/state\nTempDir " << dir << "/tmp\nErrorLog " << dir << "/log/error_log\nAccessLog " << dir
        << "/log/access_log\nPageLog " << dir << "/log/page_log\nFileDevice Yes\n";
    const std::string conf = dir + "/cupsd.conf", files = dir + "/cups-files.conf";
    // -f keeps cupsd in the foreground, so the spawned pid stays the scheduler that TearDown
    // signals and waits for.
    const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&daemon_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Waits up to 600 × 50 ms, 30 seconds, for the socket to appear.
    for (int i = 0; i < 600 && !fs::exists(folder_.path() / "cups.sock"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(folder_.path() / "cups.sock")) << "cupsd did not start";
    // Set only once the socket exists; HOME makes the library read options from the folder's
    // .cups.
    server_.emplace("CUPS_SERVER", dir + "/cups.sock");
    home_.emplace("HOME", dir);
    // Creates an enabled queue that writes to /dev/null and makes it the default.
    ASSERT_EQ(Run("lpadmin -p wendrelq -E -v file:///dev/null && lpadmin -d wendrelq"), 0);
  }
  void TearDown() override {
    // The environment is restored before the scheduler is stopped, and waitpid reaps it.
    server_.reset();
    home_.reset();
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
  }
  // Output is discarded; the value is std::system's status, 0 on success.
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  void UserOptions(const std::string& options) {
    // Each call overwrites the options file with defaults for the test queue.
    std::ofstream(folder_.path() / ".cups" / "lpoptions") << "Default wendrelq " << options << "\n";
  }

  testsupport::TempFolder folder_;
  pid_t daemon_ = 0;
  std::optional<ScopedEnv> server_, home_;
};

TEST_F(PrivateCups, LandscapeA4FromTheUsersOptionsSizesTheBitmap) {
  UserOptions("media=iso_a4_210x297mm orientation-requested=4");
  const TXpPaper paper = ReadInFreshThread();
  EXPECT_EQ(paper.SizeCode, 9);
  EXPECT_EQ(paper.Orientation, TXpPaper::kLandscape);

  TXpFilterPrint filter;
  filter.ReadPaper = [&] { return paper; };
  filter.Reset();
  // 1141 × 806 matches A4's 856 × 605 points turned landscape, at 96/72 pixels per point with
  // fractions dropped.
  EXPECT_EQ(filter.BitmapWidth(), 1141);
  EXPECT_EQ(filter.BitmapHeight(), 806);
  EXPECT_EQ(filter.PaperSizeCode(), 9);
  EXPECT_EQ(filter.PaperOrientation(), 2);
}

TEST_F(PrivateCups, QueueWithoutMediaOptionStillCountsAsAPrinter) {
  UserOptions("media=na_legal_8.5x14in");
  const TXpPaper paper = ReadInFreshThread();
  // Only media is given, so orientation is portrait; legal's height is 1008 points, 14 in × 72.
  EXPECT_EQ(paper.SizeCode, 5);
  EXPECT_EQ(paper.Orientation, TXpPaper::kPortrait);
  EXPECT_EQ(paper.HeightPoints, 1008);
}

TEST(DefaultPrinter, NoSchedulerGivesLetterAndNoCodes) {
  // A socket path that cannot exist, so no connection is made.
  const ScopedEnv server("CUPS_SERVER", "/nonexistent/wendrel/cups.sock");
  const TXpPaper paper = ReadInFreshThread();
  EXPECT_EQ(paper.SizeCode, -1);
  EXPECT_EQ(paper.Orientation, -1);
  const auto size = PageBitmapSize(paper, 96, 96);
  // With no codes the bitmap is letter-sized: 612 × 792 points × 96/72 gives 816 × 1056.
  EXPECT_EQ(size.Width, 816);
  EXPECT_EQ(size.Height, 1056);
}

TEST(DefaultPrinter, SilentSchedulerFallsBackWithinTheBound) {
  // A listener that takes connections into its backlog and never answers.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Port 0 in the zeroed address lets the system pick a free port, read back by getsockname for
  // CUPS_SERVER.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The listener never accepts, so connections wait in the backlog without an answer.
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const ScopedEnv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));

  const auto started = std::chrono::steady_clock::now();
  const TXpPaper paper = ReadInFreshThread(std::chrono::milliseconds(500));
  const auto waited = std::chrono::steady_clock::now() - started;
  close(listener);
  EXPECT_EQ(paper.SizeCode, -1);
  // Not a speed check: the answer comes from the deadline, not from a refused connection, and a read
  // without a bound would wait for the scheduler forever.
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST(DefaultPrinter, MediaNamesGiveTheirPaperCodesAndSizesInPoints) {
  struct Case {
    const char* Media;
    const char* Orientation;
    int32_t Code, Width, Height;
  };
  // Orientations "4" and "5" swap width and height while "3" keeps them; names outside the table
  // keep their own size with kCustomSize, and an empty name gets 612 × 792.
  const Case cases[] = {
      {"iso_a4_210x297mm", "3", 9, 605, 856},
      {"A4", "", 9, 605, 856},
      {"iso_a4_210x297mm", "5", 9, 856, 605},
      {"na_letter_8.5x11in", "", 1, 612, 792},
      {"Letter", "4", 1, 792, 612},
      {"na_legal_8.5x14in", "", 5, 612, 1008},
      {"iso_a3_297x420mm", "", 8, 856, 1210},
      {"iso_a5_148x210mm", "", 11, 427, 605},
      {"iso_dl_110x220mm", "", 27, 317, 634},
      {"na_number-10_4.125x9.5in", "", 20, 297, 684},
      {"na_e_34x44in", "", 26, 2448, 3168},
      {"iso_a2_420x594mm", "", TXpPaper::kCustomSize, 1190, 1683},   // not in the table: CUPS's size
      {"iso_a0_841x1189mm", "", TXpPaper::kCustomSize, 2383, 3168},  // capped at the largest paper
      {"", "", TXpPaper::kCustomSize, 612, 792},
  };
  for (const auto& c : cases) {
    const TXpPaper paper = PaperOf(c.Media, 0, 0, c.Orientation);
    EXPECT_EQ(paper.SizeCode, c.Code) << c.Media;
    EXPECT_EQ(paper.WidthPoints, c.Width) << c.Media << " " << c.Orientation;
    EXPECT_EQ(paper.HeightPoints, c.Height) << c.Media << " " << c.Orientation;
  }
}

TEST(DefaultPrinter, BitmapStaysWithin256Megabytes) {
  const TXpPaper paper = PaperOf("na_e_34x44in", 0, 0, "");
  const auto size = PageBitmapSize(paper, 1200, 1200);
  // At four bytes per pixel, the largest paper at 1200 dpi must fit under the cap, which the size
  // meets only by lowering the resolution below 1200.
  EXPECT_LE(4LL * size.Width * size.Height, TXpBitmapSize::kMaxBitmapBytes);
  EXPECT_LT(size.DpiX, 1200);
  // A4 turned by orientation 4 at 96 dpi gives the same 1141-pixel width the filter showed above.
  EXPECT_EQ(PageBitmapSize(PaperOf("A4", 0, 0, "4"), 96, 96).Width, 1141);
}

}  // namespace
}  // namespace wendrel::output
