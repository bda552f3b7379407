#include "app/store/body_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/net/peers.h"

namespace wendrel::app {
namespace {

using namespace net::testpeers;

class BodyFetchTest : public ::testing::Test {
 protected:
  ScriptedHttpServer server_;
  net::THttpCli client_;
};

TEST_F(BodyFetchTest, FetchEndsEachWayWithTheRightStatus) {
  server_.Route("/ok", Script({Send("HTTP/1.0 200 OK\r\n\r\nbody")}));
  server_.Route("/missing", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>")}));
  server_.Route("/hang", Script({Send("HTTP/1.0 200 OK\r\n\r\npart"), Hang()}));
  server_.Route("/big", Script({Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'x'))}));
  server_.Route("/cut", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nbody")}));
  server_.Route("/gzip", Script({Send("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\nbody")}));
  // A body declared beyond the limit is not waited for; the body of an error page is never kept, whatever its size.
  server_.Route("/declaredBig", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\nxx"), Hang()}));
  server_.Route("/missingBig", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n" + std::string(5000, 'x'))}));
  auto& loop = platform::MessageLoop::current();
  // Time enough for every answer but the hung one on a loaded machine.
  FetchLimits limits{std::chrono::milliseconds(2000), 1000};
  struct Case {
    std::string url;
    FetchStatus status;
    const char* body;
    int statusCode;  // the server's status; 0 when it sent none
  };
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
    FetchedBody fetched = FetchDocument(client_, c.url, loop, limits);
    EXPECT_EQ(static_cast<int>(fetched.status), static_cast<int>(c.status)) << c.url;
    EXPECT_EQ(fetched.body, c.body) << c.url;
    EXPECT_EQ(fetched.statusCode, c.statusCode) << c.url;
  }
}

TEST_F(BodyFetchTest, TimeOutOfOneRequestNeverCutsTheNext) {
  server_.Route("/hang", Script({Hang()}));
  server_.Route("/slow", Script({Sleep(600), Send("HTTP/1.0 200 OK\r\n\r\nslow but whole")}));
  auto& loop = platform::MessageLoop::current();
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
  BodyFetch::Setup setup;
  setup.url = server_.Url("/feed");
  setup.times = {std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)};
  setup.checkEvery = std::chrono::milliseconds(20);
  BodyFetch* fetch = nullptr;
  setup.bodyGrew = [&fetch] {
    if (fetch->received() == 5) fetch->Pause();
  };
  BodyFetch owned(loop, std::move(setup), nullptr);
  fetch = &owned;
  owned.Start();
  ASSERT_TRUE(loop.pumpUntil([&] { return owned.paused() || owned.finished(); }));
  const auto pausedUntil = BodyFetch::Clock::now() + std::chrono::milliseconds(2500);
  loop.pumpUntil([&] { return BodyFetch::Clock::now() >= pausedUntil; });
  owned.Resume();
  ASSERT_TRUE(loop.pumpUntil([&] { return owned.finished(); }));
  EXPECT_EQ(owned.outcome().status, FetchStatus::Received) << owned.outcome().message;
  EXPECT_EQ(owned.outcome().body, "first second");
}

}  // namespace
}  // namespace wendrel::app
