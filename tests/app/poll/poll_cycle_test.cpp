/*
 * Runs PollCycle end to end against a scripted loopback HTTP server, a temporary folder that holds
 * the feed list and the news folder, and the thread's message loop, which the tests pump
 * themselves. The fixture writes the feed list, stores article files ahead of time and builds a
 * cycle from settings. Each test then starts a cycle by click, menu or timer, pumps until
 * RecordingEvents sees its events, and checks the outcomes, the article files, the counts written
 * back to the list and the ticker file. Together the tests cover the status of each kind of
 * answer, descriptor and memory limits, damaged and full archives, a full disk, timers, direct
 * fetches, network client mode, topics, list replacement and shutdown.
 */
#include "app/poll/poll_cycle.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <ostream>

#include "app/feed/local_file_names.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/article_store.h"
#include "app/store/feed_response.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/poll/recording_events.h"
#include "tests/app/store/full_disk.h"
#include "tests/net/peers.h"
#include "tests/net/tls_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_document_route.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

namespace peers = net::testpeers;
using testing::Answer;
using testing::FixedClock;
using testing::PumpFor;
using testing::PumpUntil;
using testing::RecordingEvents;
using testsupport::TempFolder;

// Long enough that an answer meant to come in time does so on a loaded machine.
constexpr int kResponseTimeMs = 2000;

// An RSS body with one item, dated half an hour before the tests' now.
std::string FeedBody(const std::string& title, std::string_view channelExtra = "") {
  // channelExtra is placed between the channel title and the single item; tests put skipHours,
  // skipDays or a long description there.
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title + " feed</title>" +
         std::string(channelExtra) + "<item><title>" + title + "</title><link>http://example.com/" + title +
         "</link><description>About " + title +
         "</description><pubDate>Sun, 03 Mar 2024 10:30:00 GMT</pubDate>"
         "</item></channel></rss>";
}

// An Atom counterpart of FeedBody with one entry; the cutAtom case cuts it just before "</feed>".
std::string AtomBody(const std::string& title) {
  return "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>" + title +
         " feed</title><entry><title>" + title + "</title><link href=\"http://example.com/" + title +
         "\"/><updated>2024-03-03T10:30:00Z</updated><summary>About " + title + "</summary></entry></feed>";
}

// url is written into the list's xmlurl element and stale into its stale attribute. With a value
// other than "0", a stored answer merges into the stored file, so a count of (2) shows the fresh
// item plus the kept one.
struct FeedSpec {
  std::string url;
  std::string stale = "0";
};

class PollCycleTest : public ::testing::Test {
 protected:
  // The news folder must exist before StoreBefore, or a test, writes article files into it.
  void SetUp() override { std::filesystem::create_directories(news_); }

  // Writes the list as iso-8859-1 with CRLF line ends, in one category. Each feed gets count
  // "(7)", a value no poll produces here, so a count still at "(7)" shows the feed was not stored.
  void WriteFeedList(const std::vector<FeedSpec>& feeds) {
    std::string list =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n"
        "<category><title><![CDATA[All]]></title>\r\n";
    for (std::size_t i = 0; i < feeds.size(); ++i)
      list += "<item><title><![CDATA[Feed " + std::to_string(i) + "]]></title><xmlurl count=\"(7)\" stale=\"" +
              feeds[i].stale + "\" period=\"1\"><![CDATA[" + feeds[i].url + "]]></xmlurl></item>\r\n";
    list += "</category>\r\n</channel>\r\n</rss>\r\n";
    // The file name matches the one feedList_ was constructed with, so Load reads this list;
    // ASSERT_TRUE inside a void helper returns only from the helper, not from the test.
    folder_.Write("wendrel.xml", list);
    ASSERT_TRUE(feedList_->Load());
  }

  // An article file stored before the poll, with one item of its own.
  void StoreBefore(const std::string& url, const std::string& title, std::string_view channelExtra = "") {
    // Goes through the same normaliser and article-document route as a real store, so the file has
    // the stored format. It lands under the name Strip gives the URL, which the tests also use to
    // read it back.
    std::optional<std::string> document = testsupport::NewArticleDocument(
        FeedNormaliser(dates_, {}).NormaliseFeedText(FeedBody(title, channelExtra)).text());
    testsupport::StoreArticleDocument(ArticleStore(dates_), *document, news_ / Strip(url), {false, std::nullopt});
  }

  // Each test copies these settings and changes only what it needs, such as pollIntervalMs or
  // responseTimeMs, before NewCycle.
  PollSettings Settings() const {
    PollSettings settings;
    settings.newsFolder = news_;
    settings.pollIntervalMs = 0;
    settings.responseTimeMs = kResponseTimeMs;
    settings.podFolder = folder_ / "podfiles";
    settings.podTypes = {".mp3"};
    return settings;
  }

  // The cycle gets the fixture's list slots, not copies of the lists. The list-replacement test
  // depends on this, because it swaps feedList_ after the cycle exists. UpdateSetup supplies the
  // settings before any poll.
  std::unique_ptr<PollCycle> NewCycle(const PollSettings& settings, PollTimings timings = Timings()) {
    auto cycle = std::make_unique<PollCycle>(loop_, events_, feedList_, topicList_, dates_, timings);
    cycle->UpdateSetup(settings);
    return cycle;
  }

  // A 50 ms sweep keeps the tests quick; the test that must not be ended by the sweep sets it to
  // an hour.
  static PollTimings Timings() {
    PollTimings timings;
    timings.sweep = std::chrono::milliseconds(50);
    return timings;
  }

  // Looks the URL up in whatever list feedList_ holds now, after ConvertSpace, and returns "no
  // feed" when the list has no such feed.
  std::string Count(const std::string& url) const {
    xml::TXpElement* feed = FindFeedOfRequest(feedList_->dom().Document(), ConvertSpace(url));
    return feed ? xml::XpToUtf8(feed->GetAttribute(u"count")) : "no feed";
  }

  // Returns "" for a file that does not exist, and the error_code overload keeps exists from
  // throwing, so before and after can be compared for feeds that were never stored.
  std::string Read(const std::filesystem::path& file) const {
    std::error_code error;
    return std::filesystem::exists(file, error) ? ReadFileBytes(file) : "";
  }

  // The trailing space after the path keeps "/feed" from matching a request for "/feed1".
  bool Requested(const std::string& path) const {
    for (const std::string& request : server_.Requests())
      if (request.starts_with("GET " + path + " ")) return true;
    return false;
  }

  // Every file under the folder with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFileBytes(entry.path());
    return files;
  }

  // The message loop of the current thread; PumpFor and PumpUntil drive it, and nothing happens
  // between pumps.
  platform::MessageLoop& loop_ = platform::MessageLoop::current();
  TempFolder folder_;
  std::filesystem::path news_ = folder_ / "Sites";
  peers::ScriptedHttpServer server_;
  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(1)};
  FeedDates dates_{clock_, zone_};
  // The slots may be replaced or reset while a cycle runs, as the list-replacement and shutdown
  // tests do.
  ListSlot feedList_ = std::make_unique<ListFile>(folder_ / "wendrel.xml");
  ListSlot topicList_ = std::make_unique<ListFile>(folder_ / "topics.xml");
  RecordingEvents events_;
};

// One feed of the large loopback test. When url is empty, the feed is served by the scripted
// server at "/" plus name; stale chooses between a fresh store and a merge, as in FeedSpec.
struct LoopbackCase {
  const char* name;
  std::string script;  // JSON steps; "{port}" is the server's port
  std::string stale = "0";
  FeedStatus status = FeedStatus::Stored;
  std::string url = "";    // the feed's address when it is not on the server
  std::string fresh = "";  // the headline a stored answer brings
  std::string says = "";   // what the outcome's message holds
  int statusCode = -1;     // the status the outcome reports (0: the server sent none); -1: not checked
};

// tlsPort: a TLS server whose certificate no authority the client trusts has issued.
std::vector<LoopbackCase> LoopbackCases(int tlsPort) {
  // rss is the body shared by most cases; its length is what shortContentLength reports as
  // received against the 5000 bytes declared.
  const std::string rss = FeedBody("FreshRss");
  // 64 KiB sent 320 times is 20 MiB, past the limit that the twentyMiB case expects the message to
  // name as 16 MiB.
  const std::string big(64 * 1024, 'x');
  const std::string atom = AtomBody("CutAtom");
  const std::string cutAtom = atom.substr(0, atom.find("</feed>"));
  // At one byte per 50 ms, a body of well over 1500 bytes takes more than 75 seconds, longer than
  // the 60-second bound the test pumps for.
  const std::string dripped = FeedBody("Dripped", "<description>" + std::string(1500, 'x') + "</description>");
  // The order matters: a case's place in this list is its feed's index in the list file and the
  // index its outcome carries.
  return {
      {"rss", peers::Script({peers::Send(Answer("200 OK", rss))}), "0", FeedStatus::Stored, "", "FreshRss"},
      {"rssMerged", peers::Script({peers::Send(Answer("200 OK", FeedBody("FreshMerged")))}), "2", FeedStatus::Stored,
       "", "FreshMerged"},
      {"atom", peers::Script({peers::Send(Answer("200 OK", AtomBody("FreshAtom")))}), "0", FeedStatus::Stored, "",
       "FreshAtom"},
      // A body that names no encoding is read in the charset of the answer's Content-Type.
      {"charset",
       peers::Script({peers::Send(Answer("200 OK", FeedBody("Fresh\xCF\xF0\xE8\xE2\xE5\xF2"),
                                         "Content-Type: text/xml; charset=windows-1251\r\n"))}),
       "0", FeedStatus::Stored, "", "FreshПривет"},
      {"slowInTime",
       peers::Script({peers::Sleep(kResponseTimeMs / 4), peers::Send(Answer("200 OK", FeedBody("FreshSlow")))}), "2",
       FeedStatus::Stored, "", "FreshSlow"},
      {"moved",
       peers::Script({peers::Send("HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:{port}/movedTarget\r\n\r\n")}), "0",
       FeedStatus::Stored, "", "FreshMoved"},
      {"redirectLoop",
       peers::Script({peers::Send("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/redirectLoop\r\n\r\n")}),
       "0", FeedStatus::NetworkError, "", "", "Error 7: Too many redirects", 302},
      {"html",
       peers::Script(
           {peers::Send(Answer("200 OK", "<html><head><meta charset=\"utf-8\"></head><body>Hi</body></html>"))}),
       "2", FeedStatus::NotAFeed},
      {"notFoundWithXml", peers::Script({peers::Send(Answer("404 Not Found", rss))}), "0", FeedStatus::HttpError, "",
       "", "404 Not Found", 404},
      {"serverError", peers::Script({peers::Send(Answer("500 Oops", ""))}), "2", FeedStatus::HttpError},
      {"resetMidBody",
       peers::Script({peers::Send("HTTP/1.0 200 OK\r\n\r\n" + rss.substr(0, 100)), peers::Sleep(50), peers::Reset()}),
       "0", FeedStatus::NetworkError},
      {"shortContentLength", peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + rss)}), "0",
       FeedStatus::Truncated, "", "", "258 of 5000 declared bytes"},
      {"hang", peers::Script({peers::Hang()}), "0", FeedStatus::TimedOut, "", "", "did not answer in time", 0},
      // A byte well within the response time each, for longer than the whole test may take.
      {"drip", peers::Script({peers::Send("HTTP/1.0 200 OK\r\n\r\n"), peers::Drip(dripped, 50)}), "2",
       FeedStatus::TimedOut},
      {"twentyMiB", peers::Script({peers::Send("HTTP/1.0 200 OK\r\n\r\n<rss>"), peers::Repeat(big, 320)}), "0",
       FeedStatus::TooLarge, "", "", "16 MiB", 200},
      {"gzipNotAsked", peers::Script({peers::Send(Answer("200 OK", rss, "Content-Encoding: gzip\r\n"))}), "0",
       FeedStatus::Encoded},
      {"chunked",
       peers::Script({peers::Send(
           "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n<rss version=\"2\">\r\n0\r\n\r\n")}),
       "0", FeedStatus::Encoded},
      {"malformed", peers::Script({peers::Send(Answer("200 OK", "<rss <<< \x01 garbage"))}), "0", FeedStatus::NotAFeed},
      // Cut short where no length told: the items read as far as the body goes never replace the feed's.
      {"cutAtom", peers::Script({peers::Send("HTTP/1.0 200 OK\r\n\r\n" + cutAtom)}), "0", FeedStatus::Truncated, "", "",
       "cut short"},
      {"cutRss", peers::Script({peers::Send("HTTP/1.0 200 OK\r\n\r\n" + rss.substr(0, rss.find("</channel>")))}), "0",
       FeedStatus::Truncated},
      // The same, all of the length the answer declared: the feed was sent so, and does not parse.
      {"unendedRss", peers::Script({peers::Send(Answer("200 OK", rss.substr(0, rss.find("</channel>"))))}), "0",
       FeedStatus::NotAFeed, "", "", "The feed does not parse: Line: 1 Col: "},
      {"empty200", peers::Script({peers::Send(Answer("200 OK", ""))}), "0", FeedStatus::NotAFeed},
      {"invalidHost", "", "0", FeedStatus::NetworkError, "http://feed.invalid/rss"},
      {"refusedPort", "", "0", FeedStatus::NetworkError,
       "http://127.0.0.1:" + std::to_string(peers::FreeLoopbackPort()) + "/rss", "", "Error 10061: Connection refused",
       0},
      {"untrustedCertificate", "", "0", FeedStatus::NetworkError,
       "https://localhost:" + std::to_string(tlsPort) + "/rss", "",
       "Error 12045: Certificate chain check failed for host 'localhost': unable to get local issuer certificate", 0},
      {"notHttp", "", "0", FeedStatus::NetworkError, "ftp://127.0.0.1/feed.xml"},
      {"skipHours", peers::Script({peers::Send(Answer("200 OK", rss))}), "0", FeedStatus::Skipped},
  };
}

// One cycle polls every case at once; each feed must end with its expected status, and its file
// and count may change only when it is stored.
TEST_F(PollCycleTest, LoopbackAnswersAreStoredOnlyWhenWholeAndFeeds) {
  const peers::TlsTestServer tlsServer;
  const std::vector<LoopbackCase> cases = LoopbackCases(tlsServer.Port("untrusted"));
  std::vector<FeedSpec> feeds;
  for (const LoopbackCase& c : cases) {
    std::string path = "/" + std::string(c.name);
    // Cases with their own URL (bad host, refused port, untrusted TLS, ftp) get no route, since
    // their request never reaches this server.
    if (c.url.empty()) server_.Route(path, c.script);
    std::string url = c.url.empty() ? server_.Url(path) : c.url;
    feeds.push_back({url, c.stale});
    // Every feed has a stored file with an item of its own; skipHours names the current UTC hour.
    StoreBefore(url, std::string("Kept") + c.name,
                c.name == std::string("skipHours")
                    ? "<skipHours><hour>" + dates_.GetZuluInfo("Hour") + "</hour></skipHours>"
                    : "");
  }
  // The redirect target for the moved case; its answer brings the FreshMoved headline that the
  // ticker must show.
  server_.Route("/movedTarget", peers::Script({peers::Send(Answer("200 OK", FeedBody("FreshMoved")))}));
  WriteFeedList(feeds);
  std::vector<std::string> before;
  // Taken after StoreBefore, so any rewrite of a file, even one with the same item count, shows up
  // as a change.
  for (const FeedSpec& feed : feeds) before.push_back(Read(news_ / Strip(feed.url)));

  auto cycle = NewCycle(Settings());
  cycle->CrawlBtnClick();
  // The hung and the dripping request would outlast this bound.
  ASSERT_TRUE(PumpUntil(
      loop_, [&] { return !events_.ended.empty(); }, 60000))
      << "the cycle waited for a stalled request";
  // A short extra pump lets a late second end event arrive, so the size check below would catch
  // it.
  PumpFor(loop_, 100);
  ASSERT_EQ(events_.ended.size(), 1u);
  const CycleResult& result = events_.ended[0];
  ASSERT_EQ(result.feeds.size(), cases.size());
  EXPECT_TRUE(result.polledDate.has_value());

  const std::string tickerFile = Read(news_ / "newsticker.txt");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const LoopbackCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // Outcomes are matched by index rather than by position in result.feeds, so the check does not
    // depend on the order in which feeds finish.
    auto outcome =
        std::find_if(result.feeds.begin(), result.feeds.end(), [&](const FeedOutcome& o) { return o.index == int(i); });
    ASSERT_NE(outcome, result.feeds.end());
    EXPECT_EQ(outcome->status, c.status) << outcome->message;
    // For cases whose says is empty this always passes, since finding "" gives position 0.
    EXPECT_NE(outcome->message.find(c.says), std::string::npos) << outcome->message;
    if (c.statusCode >= 0) {
      EXPECT_EQ(outcome->statusCode, c.statusCode);
    }
    const std::string after = Read(news_ / Strip(feeds[i].url));
    const bool stored = c.status == FeedStatus::Stored;
    EXPECT_EQ(after != before[i], stored) << "article bytes";
    // A failed feed keeps "(7)". A fresh store of the one-item answer gives "(1)", and a merge
    // with the kept item gives "(2)".
    EXPECT_EQ(Count(feeds[i].url), stored ? (c.stale == "0" ? "(1)" : "(2)") : "(7)");
    if (stored) {
      EXPECT_NE(tickerFile.find("|" + c.fresh + "|"), std::string::npos) << tickerFile;
    }
  }
  // Only stored feeds reach the ticker.
  std::size_t freshLines = 0;
  // Each stored answer's headline begins with "Fresh": rss, rssMerged, atom, charset, slowInTime
  // and moved make six.
  for (std::size_t at = tickerFile.find("|Fresh"); at != std::string::npos; at = tickerFile.find("|Fresh", at + 1))
    ++freshLines;
  EXPECT_EQ(freshLines, 6u) << tickerFile;
  // The stored file's skipHours names the current UTC hour, so the feed is skipped without any
  // request.
  EXPECT_FALSE(Requested("/skipHours"));
  // The counts reached the feed list file.
  ListFile reread(folder_ / "wendrel.xml");
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(
      xml::XpToUtf8(FindFeedOfRequest(reread.dom().Document(), ConvertSpace(feeds[0].url))->GetAttribute(u"count")),
      "(1)");
  ASSERT_FALSE(events_.tickerItems.empty());
}

// 300 feeds against a soft limit of 96 descriptors: the cycle must lower its parallel fetches,
// still overlap them, store every feed and leak no descriptor.
TEST_F(PollCycleTest, ThreeHundredFeedsUnderALowDescriptorLimitAreAllStored) {
  constexpr int kFeeds = 300;
  // The "*" route answers every path; the 5 ms pause keeps requests open long enough to overlap.
  server_.Route("*", peers::Script({peers::Sleep(5), peers::Send(Answer("200 OK", FeedBody("Many")))}));
  std::vector<FeedSpec> feeds;
  for (int i = 0; i < kFeeds; ++i) feeds.push_back({server_.Url("/feed" + std::to_string(i))});
  WriteFeedList(feeds);
  auto cycle = NewCycle(Settings());
  PumpFor(loop_, 20);
  // Counts entries in the Linux /proc/self/fd listing. The iterator's own descriptor is counted in
  // both measurements alike.
  auto countFds = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto fdsBefore = countFds();

  // As under prlimit --nofile=96: the process may open only 96 descriptors.
  rlimit saved{};
  // Only the soft limit is lowered and the hard limit is kept, so setrlimit can restore the saved
  // values afterwards.
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 96;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  int peak = 0;
  cycle->CrawlBtnClick();
  // The fourth argument runs at each pump, recording the highest number of requests in flight.
  bool ended = PumpUntil(
      loop_, [&] { return !events_.ended.empty(); }, 60000, [&] { peak = std::max(peak, cycle->inFlight()); });
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(ended);
  PumpFor(loop_, 50);

  // A cap below kMaxParallelFetches shows the cycle adapted to the limit; the peak must stay
  // within that cap and still exceed one.
  EXPECT_LT(cycle->fetchCap(), kMaxParallelFetches);
  EXPECT_LE(peak, cycle->fetchCap());
  EXPECT_GT(peak, 1) << "requests ran one after another";
  int stored = 0;
  for (const FeedOutcome& outcome : events_.ended[0].feeds) stored += outcome.status == FeedStatus::Stored;
  EXPECT_EQ(stored, kFeeds);
  // An equal count after the cycle shows every socket and file it opened was closed.
  EXPECT_EQ(countFds(), fdsBefore);
  // Progress comes at most ten times a second.
  const auto took = events_.endedAt[0] - events_.started[0];
  // Example: a cycle that took 2.5 s may send at most 1 + 25 = 26 progress events.
  EXPECT_LE(events_.progress.size(), 1 + std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 100);
}

// Bodies larger than the whole budget for bodies held: past the budget the requests wait, one reads on alone,
// and every feed is stored.
TEST_F(PollCycleTest, BodiesHeldStayWithinTheBudgetAndEveryFeedIsStored) {
  // Each body holds a 2 MiB description, twice the 1 MiB budget, so no single body fits within it.
  constexpr std::size_t kBudget = 1 << 20;
  constexpr std::size_t kBlockBytes = 16 << 10;  // the most one read of a socket hands on
  constexpr int kFeeds = 6;
  const std::string body = FeedBody("Big", "<description>" + std::string(2 * kBudget, 'x') + "</description>");
  server_.Route("*", peers::Script({peers::Send(Answer("200 OK", body))}));
  std::vector<FeedSpec> feeds;
  for (int i = 0; i < kFeeds; ++i) feeds.push_back({server_.Url("/feed" + std::to_string(i))});
  WriteFeedList(feeds);
  // This constructor form also takes the disk and the byte budget for held bodies, replacing the
  // defaults NewCycle uses.
  PollCycle cycle(loop_, events_, feedList_, topicList_, dates_, Timings(), RealDisk(), kBudget);
  cycle.UpdateSetup(Settings());
  std::size_t peak = 0;
  cycle.CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(
      loop_, [&] { return !events_.ended.empty(); }, 60000, [&] { peak = std::max(peak, cycle.heldBodyBytes()); }));

  // The allowance is the budget, plus one whole body read on alone, plus one 16 KiB block for each
  // of the six feeds, about 1 MiB + 2 MiB + 96 KiB.
  EXPECT_LE(peak, kBudget + body.size() + kFeeds * kBlockBytes);
  ASSERT_EQ(events_.ended[0].feeds.size(), std::size_t{kFeeds});
  for (const FeedOutcome& outcome : events_.ended[0].feeds)
    EXPECT_EQ(outcome.status, FeedStatus::Stored) << outcome.url;
}

// With stale "2" the answer would merge into a stored file that ends mid-item. That file is moved
// aside as ".damaged" with its bytes unchanged, the feed is stored fresh with one item, and the
// message names the copy.
TEST_F(PollCycleTest, DamagedArchiveIsMovedAsideAndReported) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("Fresh")))}));
  const std::string url = server_.Url("/feed");
  WriteFeedList({{url, "2"}});
  folder_.Write("Sites/" + Strip(url), "<?xml version=\"1.0\"?><rss><channel><item><title>Cut sh");
  auto cycle = NewCycle(Settings());
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  const FeedOutcome& outcome = events_.ended[0].feeds.at(0);
  EXPECT_EQ(outcome.status, FeedStatus::Stored);
  EXPECT_EQ(outcome.damagedCopy, news_ / (Strip(url) + ".damaged"));
  EXPECT_NE(outcome.message.find(".damaged"), std::string::npos);
  EXPECT_EQ(Read(outcome.damagedCopy), "<?xml version=\"1.0\"?><rss><channel><item><title>Cut sh");
  EXPECT_EQ(Count(url), "(1)");
}

// The stored archive already holds kMaxArticleItems items, so merging one fresh item drops one.
// The outcome reports this through ArticleCapText(1), and the count stays at the cap.
TEST_F(PollCycleTest, ArchiveCapIsReported) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("Fresh")))}));
  const std::string url = server_.Url("/feed");
  WriteFeedList({{url, "2"}});
  std::string archive = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Full</title>";
  for (int i = 0; i < kMaxArticleItems; ++i)
    archive += "<item><title>Stored" + std::to_string(i) + "</title><description/><link>http://example.com/s" +
               std::to_string(i) + "</link><pubDate>03/03/2024 10:00:00</pubDate><age/><foundDate/></item>";
  folder_.Write("Sites/" + Strip(url), archive + "</channel></rss>");
  auto cycle = NewCycle(Settings());
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  const FeedOutcome& outcome = events_.ended[0].feeds.at(0);
  EXPECT_EQ(outcome.status, FeedStatus::Stored);
  EXPECT_EQ(outcome.message, url + ": " + ArticleCapText(1));
  EXPECT_EQ(Count(url), "(" + std::to_string(kMaxArticleItems) + ")");
}

// The FullDisk stands in for the real disk, so the store fails with "No space left". The feed
// fails, no poll date is recorded, its count keeps "(7)", and the snapshot shows nothing under the
// folder changed, half-written files included.
TEST_F(PollCycleTest, FullDiskFailsTheFeedAndKeepsWhatWasStored) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("Fresh")))}));
  const std::string url = server_.Url("/feed");
  WriteFeedList({{url, "2"}});
  StoreBefore(url, "Kept");
  const auto before = Snapshot();
  testing::FullDisk disk(100);
  PollCycle cycle(loop_, events_, feedList_, topicList_, dates_, Timings(), disk);
  cycle.UpdateSetup(Settings());
  cycle.CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].feeds.at(0).status, FeedStatus::StoreFailed);
  EXPECT_NE(events_.ended[0].feeds.at(0).message.find("No space left"), std::string::npos)
      << events_.ended[0].feeds.at(0).message;
  EXPECT_FALSE(events_.ended[0].polledDate.has_value());
  EXPECT_EQ(Count(url), "(7)");
  EXPECT_EQ(Snapshot(), before);
}

// With a 100 ms interval the automatic poll is due soon, but NoteBrowsing holds it back. It must
// start no earlier than 400 ms after browsing, and the 20-second upper bound only tolerates a slow
// machine.
TEST_F(PollCycleTest, AutomaticPollWaitsWhileTheUserBrowses) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("One")))}));
  WriteFeedList({{server_.Url("/feed")}});
  PollTimings timings = Timings();
  timings.browsingHold = std::chrono::milliseconds(400);
  timings.putOff = std::chrono::milliseconds(60);
  PollSettings settings = Settings();
  settings.pollIntervalMs = 100;
  auto cycle = NewCycle(settings, timings);
  const auto browsed = std::chrono::steady_clock::now();
  cycle->NoteBrowsing();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.started.empty(); }));
  EXPECT_GE(events_.started[0] - browsed, timings.browsingHold);
  EXPECT_LT(events_.started[0] - browsed, timings.browsingHold + std::chrono::seconds(20));
}

// The window reads the settings again at every change of tab: the same interval again lets the countdown run on,
// so that a user who changes tabs often still gets the automatic poll.
TEST_F(PollCycleTest, TheSameIntervalAgainLetsTheAutomaticPollCome) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("One")))}));
  WriteFeedList({{server_.Url("/feed")}});
  PollSettings settings = Settings();
  settings.pollIntervalMs = 300;
  auto cycle = NewCycle(settings);
  EXPECT_TRUE(PumpUntil(
      loop_, [&] { return !events_.started.empty(); }, 10000, [&] { cycle->UpdateSetup(settings); }));
}

// While the first cycle runs, another click, a ticker-timer trigger and ArmNewTicker must start
// nothing: one start, one outcome and one request.
TEST_F(PollCycleTest, SecondCycleStartsNothingWhileOneRuns) {
  // Slow enough that the cycle still runs when the clicks come on a loaded machine.
  server_.Route("/slow", peers::Script({peers::Sleep(1500), peers::Send(Answer("200 OK", FeedBody("Slow")))}));
  WriteFeedList({{server_.Url("/slow")}});
  PollSettings settings = Settings();
  settings.responseTimeMs = 10000;
  auto cycle = NewCycle(settings);
  cycle->CrawlBtnClick();
  PumpFor(loop_, 50);
  cycle->CrawlBtnClick();
  cycle->CrawlBtnClick(PollTrigger::NewTickerTimer);
  cycle->ArmNewTicker();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.started.size(), 1u);
  EXPECT_EQ(events_.ended[0].feeds.size(), 1u);
  EXPECT_EQ(events_.ended[0].feeds[0].status, FeedStatus::Stored);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// The callback receives the question and returns the answer. With "no" nothing starts; with "yes"
// the cycle starts before any pump, so started already has one entry.
TEST_F(PollCycleTest, PolledMenuPollsOnlyWhenTheUserSaysYes) {
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("One")))}));
  WriteFeedList({{server_.Url("/feed")}});
  auto cycle = NewCycle(Settings());
  std::vector<std::string> asked;
  cycle->MPolledClick([&](std::string_view question) {
    asked.emplace_back(question);
    return false;
  });
  EXPECT_TRUE(events_.started.empty());
  cycle->MPolledClick([](std::string_view) { return true; });
  EXPECT_EQ(events_.started.size(), 1u);
  EXPECT_EQ(asked, std::vector<std::string>{"Would you like to poll feeds for new headlines now?"});
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
}

// skipDays names the current UTC day, so the only feed is skipped with no request. A skip counts
// as nothing failed, so the poll date is recorded.
TEST_F(PollCycleTest, CycleWithEveryFeedSkippedEndsAtOnceAndRecordsTheDate) {
  const std::string url = server_.Url("/weekly");
  StoreBefore(url, "Kept", "<skipDays><day>" + dates_.GetZuluInfo("Day") + "</day></skipDays>");
  WriteFeedList({{url}});
  // Neither the sweep nor a request's time can end this cycle: it ends by itself or not at all.
  PollTimings timings = Timings();
  timings.sweep = std::chrono::hours(1);
  PollSettings settings = Settings();
  settings.responseTimeMs = 3'600'000;
  auto cycle = NewCycle(settings, timings);
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].feeds.at(0).status, FeedStatus::Skipped);
  EXPECT_TRUE(events_.ended[0].polledDate.has_value()) << "nothing failed";
  EXPECT_TRUE(server_.Requests().empty());

  // Beside a skipped feed, one that fails: every feed fetched failed, and the last date stays.
  server_.Route("/broken", peers::Script({peers::Send(Answer("500 Server Error", "broken"))}));
  // A failing feed beside the skipped one: every feed actually fetched failed, so the second cycle
  // records no poll date.
  WriteFeedList({{url}, {server_.Url("/broken")}});
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return events_.ended.size() == 2; }));
  EXPECT_EQ(events_.ended[1].feeds.size(), 2u);
  EXPECT_FALSE(events_.ended[1].polledDate.has_value());
}

// A direct fetch asked for during a cycle is shown as soon as its answer arrives, before the slow
// feed ends the cycle. A second direct fetch replaces the first, so only /second is shown and
// /first's answer is never stored. /second is also in the list, so its count becomes "(1)".
TEST_F(PollCycleTest, DirectFetchMidCycleIsShownWhenItArrivesAndTheNewestReplaces) {
  // The first direct fetch is still on its way when the second is asked for, and the cycle's slow feed comes
  // well after both, on a loaded machine too.
  server_.Route("/slow", peers::Script({peers::Sleep(3000), peers::Send(Answer("200 OK", FeedBody("Slow")))}));
  server_.Route("/first", peers::Script({peers::Sleep(1500), peers::Send(Answer("200 OK", FeedBody("First")))}));
  server_.Route("/second", peers::Script({peers::Sleep(100), peers::Send(Answer("200 OK", FeedBody("Second")))}));
  server_.Route("/other", peers::Script({peers::Send(Answer("200 OK", FeedBody("Other")))}));
  WriteFeedList({{server_.Url("/slow")}, {server_.Url("/other")}, {server_.Url("/second")}});
  PollSettings settings = Settings();
  settings.responseTimeMs = 10000;
  auto cycle = NewCycle(settings);
  cycle->CrawlBtnClick();
  cycle->ShowArticles(server_.Url("/first"));
  PumpFor(loop_, 20);
  cycle->ShowArticles(server_.Url("/second"));
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  PumpFor(loop_, 300);
  ASSERT_EQ(events_.shown.size(), 1u) << events_.shown[0] << " " << events_.shown[1];
  EXPECT_EQ(events_.shown[0], news_ / Strip(server_.Url("/second")));
  EXPECT_LT(events_.shownAt[0], events_.endedAt[0]) << "the direct fetch waited for the cycle";
  EXPECT_TRUE(events_.directFailures.empty());
  EXPECT_FALSE(std::filesystem::exists(news_ / Strip(server_.Url("/first"))));
  EXPECT_EQ(Count(server_.Url("/second")), "(1)");
}

// A direct fetch that gets a 404 is reported through directFailures with its status, and nothing
// is shown.
TEST_F(PollCycleTest, DirectFetchThatFailsIsReported) {
  server_.Route("/gone", peers::Script({peers::Send(Answer("404 Not Found", ""))}));
  WriteFeedList({{server_.Url("/other")}});
  auto cycle = NewCycle(Settings());
  cycle->ShowArticles(server_.Url("/gone"));
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.directFailures.empty(); }));
  EXPECT_EQ(events_.directFailures[0].status, FeedStatus::HttpError);
  EXPECT_TRUE(events_.shown.empty());
}

// In network client mode a crawl only reloads. The ticker comes from the newsticker.txt already
// there, no cycle starts, no request is sent, and no file changes. ShowArticles shows /feed's
// stored file, and nothing for /unstored, which has none.
TEST_F(PollCycleTest, NetworkClientReloadsAndSendsAndWritesNothing) {
  WriteFeedList({{server_.Url("/feed")}, {server_.Url("/unstored")}});
  StoreBefore(server_.Url("/feed"), "Kept");
  folder_.Write("Sites/newsticker.txt", "|T0|Elsewhere polled|H0|http://example.com/x|\r\n");
  const auto before = Snapshot();
  PollSettings settings = Settings();
  settings.networkClientMode = true;
  auto cycle = NewCycle(settings);
  cycle->CrawlBtnClick();
  cycle->ShowArticles(server_.Url("/unstored"));
  cycle->ShowArticles(server_.Url("/feed"));
  ASSERT_TRUE(PumpUntil(loop_, [&] { return events_.networkReloads > 0 && !events_.shown.empty(); }));
  PumpFor(loop_, 100);
  EXPECT_EQ(events_.networkReloads, 1);
  ASSERT_EQ(events_.tickerItems.size(), 1u);
  EXPECT_EQ(events_.tickerItems[0].at(0).text1, "Elsewhere polled");
  EXPECT_TRUE(events_.started.empty());
  EXPECT_EQ(events_.shown, std::vector<std::filesystem::path>{news_ / Strip(server_.Url("/feed"))});
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(Snapshot(), before);
}

// The topic "storm" with case="False" matches the headline "Storm" regardless of letter case,
// which raises one alert and switches the topic image to kTopicHitImage.
TEST_F(PollCycleTest, TickerHeadlinesAreMatchedAgainstTheTopics) {
  folder_.Write("topics.xml",
                "<?xml version=\"1.0\"?><rss><channel><category><title>T</title>"
                "<item><title>t</title><topic case=\"False\">storm</topic></item></category></channel></rss>");
  ASSERT_TRUE(topicList_->Load());
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", FeedBody("Storm")))}));
  WriteFeedList({{server_.Url("/feed")}});
  auto cycle = NewCycle(Settings());
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  ASSERT_EQ(events_.topicAlerts.size(), 1u);
  EXPECT_EQ(events_.topicAlerts[0], std::vector<std::string>{"storm"});
  EXPECT_EQ(cycle->topicAlerts().imageIndex(), kTopicHitImage);
}

// With ticker {5, 1}, the feed's five items give two ticker lines, up to Storm1 and none from
// Storm2 on. The topics see those same two headlines, hence two alerts.
TEST_F(PollCycleTest, AFeedGivesTheTickerAndTheTopicsAtMostArticlesPlusOneHeadlines) {
  folder_.Write("topics.xml",
                "<?xml version=\"1.0\"?><rss><channel><category><title>T</title>"
                "<item><title>t</title><topic case=\"False\">storm</topic></item></category></channel></rss>");
  ASSERT_TRUE(topicList_->Load());
  std::string body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Storms</title>";
  for (int i = 0; i < 5; ++i)
    body += "<item><title>Storm" + std::to_string(i) + "</title><link>http://example.com/" + std::to_string(i) +
            "</link><pubDate>Sun, 03 Mar 2024 10:30:00 GMT</pubDate></item>";
  body += "</channel></rss>";
  server_.Route("/feed", peers::Script({peers::Send(Answer("200 OK", body))}));
  WriteFeedList({{server_.Url("/feed")}});
  PollSettings settings = Settings();
  settings.ticker = {5, 1};
  auto cycle = NewCycle(settings);
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  EXPECT_EQ(events_.ended[0].tickerLines, 2);
  const std::string tickerFile = Read(news_ / "newsticker.txt");
  EXPECT_NE(tickerFile.find("|T1|Storm1|H1|http://example.com/1|"), std::string::npos) << tickerFile;
  EXPECT_EQ(tickerFile.find("Storm2"), std::string::npos) << tickerFile;
  EXPECT_EQ(events_.topicAlerts.size(), 2u);
}

// An import or a list-file command replaces the lists while feeds are being fetched: the answers
// that arrive then are stored under the new list, and the old one is never touched again.
TEST_F(PollCycleTest, ListsReplacedWhileRequestsAreInFlightAreReachedAnew) {
  // Slow enough that the answers are still on their way when the lists are replaced, on a loaded machine too.
  server_.Route("/kept", peers::Script({peers::Sleep(1500), peers::Send(Answer("200 OK", FeedBody("Kept")))}));
  server_.Route("/dropped", peers::Script({peers::Sleep(1500), peers::Send(Answer("200 OK", FeedBody("Dropped")))}));
  server_.Route("/direct", peers::Script({peers::Sleep(1500), peers::Send(Answer("200 OK", FeedBody("Direct")))}));
  WriteFeedList({{server_.Url("/kept")}, {server_.Url("/dropped")}});
  PollSettings settings = Settings();
  settings.responseTimeMs = 10000;
  auto cycle = NewCycle(settings);
  cycle->CrawlBtnClick();
  cycle->ShowArticles(server_.Url("/direct"));
  PumpFor(loop_, 30);
  ASSERT_EQ(cycle->inFlight(), 2);

  folder_.Write("imported.xml",
                "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><category><title>New</title>"
                "<item><title>Kept</title><xmlurl count=\"(0)\" stale=\"0\" period=\"0\">" +
                    server_.Url("/kept") + "</xmlurl></item></category></channel></rss>");
  // The cycle sees this new ListFile because it reaches the lists through the slot, not through
  // the object that was there at start.
  feedList_ = std::make_unique<ListFile>(folder_ / "imported.xml");
  ASSERT_TRUE(feedList_->Load());
  topicList_.reset();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.ended.empty(); }));
  ASSERT_TRUE(PumpUntil(loop_, [&] { return !events_.shown.empty(); }));

  EXPECT_EQ(events_.shown[0], news_ / Strip(server_.Url("/direct")));
  EXPECT_EQ(Count(server_.Url("/kept")), "(1)");
  EXPECT_NE(Read(folder_ / "imported.xml").find("count=\"(1)\""), std::string::npos) << Read(folder_ / "imported.xml");
  EXPECT_NE(Read(folder_ / "wendrel.xml").find("count=\"(7)\""), std::string::npos) << "the old list was rewritten";
  // With no feed list at all, a crawl still runs and ends with no outcomes.
  feedList_.reset();
  cycle->CrawlBtnClick();
  ASSERT_TRUE(PumpUntil(loop_, [&] { return events_.ended.size() == 2; }));
  EXPECT_TRUE(events_.ended[1].feeds.empty());
}

// Both requests hang, so the cycle is mid-way at Shutdown. After it no end event comes, and a
// later click starts no new cycle, leaving started at one.
TEST_F(PollCycleTest, ShutdownMidCycleEndsWithoutEvents) {
  server_.Route("*", peers::Script({peers::Hang()}));
  WriteFeedList({{server_.Url("/a")}, {server_.Url("/b")}});
  auto cycle = NewCycle(Settings());
  cycle->CrawlBtnClick();
  PumpFor(loop_, 50);
  cycle->Shutdown();
  PumpFor(loop_, 100);
  EXPECT_TRUE(events_.ended.empty());
  cycle->CrawlBtnClick();
  EXPECT_EQ(events_.started.size(), 1u);
}

}  // namespace
}  // namespace wendrel::app
