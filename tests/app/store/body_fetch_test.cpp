/*
 * Exercises the document fetch against a scripted local HTTP server: FetchDocument with time and
 * byte limits, and BodyFetch driven directly to pause, resume and undo transfer and content
 * codings. Each test routes paths on server_ to scripts of sends, sleeps and hangs, then runs
 * fetches on the current thread's message loop. It checks the resulting FetchedBody: its status,
 * its body, the server's status code and, for failures, its message. Within one test the same
 * server and client serve every fetch, so routes set for earlier cases stay in place for later
 * ones.
 */
#include "app/store/body_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/app/store/coded_bodies.h"
#include "tests/net/peers.h"

namespace wendrel::app {
namespace {

using namespace net::testpeers;

// Each test gets its own server and client. The message loop is not held here; each test takes it
// from MessageLoop::current().
class BodyFetchTest : public ::testing::Test {
 protected:
  // Answers each path given to Route with that path's script; Url gives the address a fetch must
  // use to reach a routed path.
  ScriptedHttpServer server_;
  // Passed to FetchDocument and to the BodyFetch constructor that takes a client; the other
  // BodyFetch constructor used below is given none.
  net::THttpCli client_;
};

TEST_F(BodyFetchTest, FetchEndsEachWayWithTheRightStatus) {
  // These HTTP/1.0 answers carry no Content-Length, so each body runs until the script ends the
  // connection; "/cut" is the exception that declares one and falls short of it.
  server_.Route("/ok", Script({Send("HTTP/1.0 200 OK\r\n\r\nbody")}));
  server_.Route("/missing", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>")}));
  server_.Route("/hang", Script({Send("HTTP/1.0 200 OK\r\n\r\npart"), Hang()}));
  server_.Route("/big", Script({Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'x'))}));
  server_.Route("/cut", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nbody")}));
  server_.Route("/gzip", Script({Send("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\nbody")}));
  // A body declared beyond the limit is not waited for; the body of an error page is never kept, whatever its size.
  server_.Route("/declaredBig", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\nxx"), Hang()}));
  server_.Route("/missingBig", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n" + std::string(5000, 'x'))}));
  // Every fetch in this test runs on this loop, one after another.
  auto& loop = platform::MessageLoop::current();
  // Time enough for every answer but the hung one on a loaded machine.
  FetchLimits limits{std::chrono::milliseconds(2000), 1000};
  // One expected outcome per address. Only "/ok" expects a body: a timed-out, too-large, cut or
  // coded fetch keeps nothing it read, though statusCode still reports the 200 the server sent.
  struct Case {
    std::string url;
    FetchStatus status;
    const char* body;
    int statusCode;  // the server's status; 0 when it sent none
  };
  // Two cases have no server to answer: the loopback port FreeLoopbackPort gives has no listener,
  // and "nonsense" is no address at all. Both end Failed with statusCode 0.
  for (const Case& c :
       {Case{server_.Url("/ok"), FetchStatus::Received, "body", 200},
        Case{server_.Url("/missing"), FetchStatus::HttpError, "", 404},
        Case{server_.Url("/hang"), FetchStatus::TimedOut, "", 200},
        Case{server_.Url("/big"), FetchStatus::TooLarge, "", 200},
        Case{server_.Url("/cut"), FetchStatus::Truncated, "", 200},
        Case{server_.Url("/gzip"), FetchStatus::Encoded, "", 200},
        Case{server_.Url("/declaredBig"), FetchStatus::TooLarge, "", 200},
        Case{server_.Url("/missingBig"), FetchStatus::HttpError, "", 404},
        Case{"http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/", FetchStatus::Failed, "", 0},
        Case{"nonsense", FetchStatus::Failed, "", 0}}) {
    // FetchDocument returns only once its fetch has ended, so the cases never overlap on the
    // shared client.
    FetchedBody fetched = FetchDocument(client_, c.url, loop, limits);
    // The statuses are compared as int so that a mismatch prints as a number; the address names
    // the failing case.
    EXPECT_EQ(static_cast<int>(fetched.status), static_cast<int>(c.status)) << c.url;
    EXPECT_EQ(fetched.body, c.body) << c.url;
    EXPECT_EQ(fetched.statusCode, c.statusCode) << c.url;
  }
}

// The slow answer sleeps 600 ms, three times the first fetch's 200 ms limit. A time-out left over
// from the hung request would therefore cut the second fetch short, while the second fetch's own
// 30000 ms limit cannot fire.
TEST_F(BodyFetchTest, TimeOutOfOneRequestNeverCutsTheNext) {
  // Unlike "/hang" in the first test, this script sends nothing, so the time-out comes before any
  // status line.
  server_.Route("/hang", Script({Hang()}));
  server_.Route("/slow", Script({Sleep(600), Send("HTTP/1.0 200 OK\r\n\r\nslow but whole")}));
  auto& loop = platform::MessageLoop::current();
  // Only the time is given; the byte limit keeps FetchLimits' default.
  EXPECT_EQ(FetchDocument(client_, server_.Url("/hang"), loop, {std::chrono::milliseconds(200)}).status,
            FetchStatus::TimedOut);
  FetchedBody slow = FetchDocument(client_, server_.Url("/slow"), loop, {std::chrono::milliseconds(30000)});
  EXPECT_EQ(slow.status, FetchStatus::Received);
  EXPECT_EQ(slow.body, "slow but whole");
}

// The time a fetch is paused is the reader's: a request paused past its whole time still ends whole.
TEST_F(BodyFetchTest, TimePausedCountsAsNoTimeOfTheServers) {
  // The rest comes later than the whole time allows; it is all there when the fetch resumes.
  server_.Route("/feed", Script({Send("HTTP/1.0 200 OK\r\n\r\nfirst"), Sleep(1500), Send(" second")}));
  auto& loop = platform::MessageLoop::current();
  // Built by hand rather than through FetchDocument so that the fetch can be paused from inside
  // its own bodyGrew callback.
  BodyFetch::Setup setup;
  setup.url = server_.Url("/feed");
  // Both times are 1000 ms, shorter than the 1500 ms the script sleeps between its sends. The
  // fetch can therefore end Received only if the time spent paused is not counted against them.
  setup.times = {std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)};
  setup.checkEvery = std::chrono::milliseconds(20);
  // The callback must be in the setup before BodyFetch is built from it. It therefore captures
  // this pointer by reference, and reads it only once the pointer is set and Start has run.
  BodyFetch* fetch = nullptr;
  setup.bodyGrew = [&fetch] {
    // Five bytes is "first" whole. Pausing there places the server's 1500 ms sleep inside the
    // pause.
    if (fetch->received() == 5) fetch->Pause();
  };
  // This constructor takes no client, unlike the one used in the codings test.
  BodyFetch owned(loop, std::move(setup), nullptr);
  fetch = &owned;
  owned.Start();
  // Waiting for finished as well keeps the pump from spinning forever if the pause never comes;
  // the outcome checks then report what happened.
  ASSERT_TRUE(loop.pumpUntil([&] { return owned.paused() || owned.finished(); }));
  // 2500 ms outlasts both 1000 ms times and the 1500 ms sleep, so " second" has been sent before
  // the fetch resumes.
  const auto pausedUntil = BodyFetch::Clock::now() + std::chrono::milliseconds(2500);
  // The loop keeps running through the pause. Only the clock ends this wait, so its result is not
  // checked.
  loop.pumpUntil([&] { return BodyFetch::Clock::now() >= pausedUntil; });
  owned.Resume();
  ASSERT_TRUE(loop.pumpUntil([&] { return owned.finished(); }));
  EXPECT_EQ(owned.outcome().status, FetchStatus::Received) << owned.outcome().message;
  EXPECT_EQ(owned.outcome().body, "first second");
}

// A fetch that undoes codings takes the body as it was before it was coded, whole, or ends saying why not:
// a coding it does not know or a body that breaks its coding is Encoded, one that ends inside it Truncated,
// and the limit holds for what the decoding makes.
TEST_F(BodyFetchTest, CodingsAreUndoneOrTheFetchSaysWhyNot) {
  using testing::Chunked;
  using testing::Deflate;
  using testing::Deflated;
  // About 20000 numbers of differing digits, roughly a hundred kilobytes and well under the 1 MiB
  // limit set below, so chunking and compression both cross many boundaries.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + " ";
  const std::string gzip = Deflate(text, Deflated::Gzip);
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  struct Case {
    const char* name;
    std::string answer;
    FetchStatus status;
    std::string body;  // what the fetch takes; for a failure, a word of its message
  };
  // "Chunked(text, 1000).substr(0, 5000)" keeps only the first few chunks and no last chunk.
  // "ffffffffffffffffff" is 18 hex digits, a size no 64-bit count can hold. The 4 MiB of zeros
  // compress small but decode to four times maxBytes.
  const Case cases[] = {
      {"chunked", ok + chunked + "\r\n" + Chunked(text, 1000), FetchStatus::Received, text},
      {"chunk extension, trailer, bare line ends",
       ok + chunked + "\r\n5;name=v\r\nhello\r\n1 \n!\n0\r\nExpires: never\r\n\r\n", FetchStatus::Received, "hello!"},
      {"gzip", ok + "Content-Encoding: gzip\r\n\r\n" + gzip, FetchStatus::Received, text},
      {"x-gzip in two members",
       ok + "Content-Encoding: x-gzip\r\n\r\n" + Deflate("one ", Deflated::Gzip) + Deflate("two", Deflated::Gzip),
       FetchStatus::Received, "one two"},
      {"deflate", ok + "Content-Encoding: deflate\r\n\r\n" + Deflate(text, Deflated::Zlib), FetchStatus::Received,
       text},
      {"bare deflate", ok + "Content-Encoding: Deflate\r\n\r\n" + Deflate(text, Deflated::Raw), FetchStatus::Received,
       text},
      {"gzip sent chunked", ok + "Content-Encoding: gzip\r\n" + chunked + "\r\n" + Chunked(gzip, 777),
       FetchStatus::Received, text},
      {"gzip and chunked as transfer codings", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + Chunked(gzip, 50),
       FetchStatus::Received, text},
      {"identity", ok + "Content-Encoding: identity\r\n\r\nplain", FetchStatus::Received, "plain"},
      {"unknown coding", ok + "Content-Encoding: br\r\n\r\n" + gzip, FetchStatus::Encoded, "\"br\""},
      {"too many codings", ok + "Content-Encoding: gzip, gzip, gzip, gzip, gzip\r\n\r\n" + gzip, FetchStatus::Encoded,
       "codings"},
      {"chunk size no number", ok + chunked + "\r\nzz\r\nhello\r\n0\r\n\r\n", FetchStatus::Encoded, "chunk"},
      {"chunk longer than its size", ok + chunked + "\r\n3\r\nhello\r\n0\r\n\r\n", FetchStatus::Encoded, "chunk"},
      {"chunk size past any body", ok + chunked + "\r\nffffffffffffffffff\r\nx", FetchStatus::Encoded, "chunk"},
      {"no gzip at all", ok + "Content-Encoding: gzip\r\n\r\n" + text, FetchStatus::Encoded, "gzip"},
      {"garbage after deflate", ok + "Content-Encoding: deflate\r\n\r\n" + Deflate(text, Deflated::Zlib) + "junk",
       FetchStatus::Encoded, "deflate"},
      {"chunked without its last chunk", ok + chunked + "\r\n" + Chunked(text, 1000).substr(0, 5000),
       FetchStatus::Truncated, "cut short"},
      {"gzip cut short", ok + "Content-Encoding: gzip\r\n\r\n" + gzip.substr(0, gzip.size() / 2),
       FetchStatus::Truncated, "cut short"},
      {"gzip making more than the limit",
       ok + "Content-Encoding: gzip\r\n\r\n" + Deflate(std::string(4 << 20, '0'), Deflated::Gzip),
       FetchStatus::TooLarge, "large"},
  };
  auto& loop = platform::MessageLoop::current();
  // Each case routes its own answer at "/coded" before building its fetch; every fetch otherwise
  // has the same setup.
  for (const Case& c : cases) {
    server_.Route("/coded", Script({Send(c.answer)}));
    BodyFetch::Setup setup;
    setup.url = server_.Url("/coded");
    // Without undoCodings a coded body ends Encoded, as "/gzip" does in the first test.
    setup.undoCodings = true;
    setup.maxBytes = 1 << 20;
    setup.times.whole = std::chrono::milliseconds(5000);
    setup.checkEvery = std::chrono::milliseconds(100);
    // The TooLarge case is checked by finding the word "large" in the fetch's message.
    setup.tooLargeText = "too large";
    // outcome() is read straight after Run, so Run returns only once the fetch has finished.
    BodyFetch fetch(client_, loop, std::move(setup), nullptr);
    fetch.Run();
    const FetchedBody& fetched = fetch.outcome();
    EXPECT_EQ(static_cast<int>(fetched.status), static_cast<int>(c.status)) << c.name << ": " << fetched.message;
    // A failed Received case prints only the two sizes, because the bodies run to about a hundred
    // kilobytes. Every other case looks for its word in the message.
    if (c.status == FetchStatus::Received)
      EXPECT_TRUE(fetched.body == c.body) << c.name << ": " << fetched.body.size() << " bytes, not " << c.body.size();
    else
      EXPECT_NE(fetched.message.find(c.body), std::string::npos) << c.name << ": " << fetched.message;
  }
}

}  // namespace
}  // namespace wendrel::app
