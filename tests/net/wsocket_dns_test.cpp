// Name look-ups of TWSocket: real ones for "localhost" and ".invalid", a held-back resolver only
// where a look-up must stay pending.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/socket_errors_detail.h"
#include "net/wsocket.h"
#include "tests/net/loopback_peer.h"
#include "tests/net/socket_recorder.h"

namespace wendrel::net {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using testing::SocketRecorder;

// Answers "slow.test" only once released and "fast.test" at once; every other name is unknown.
class HeldBackResolver {
 public:
  // Installs a process-wide resolver that runs off the loop thread. "slow.test" blocks on the
  // condition variable until release() sets the flag. Other names than the two answer
  // WSAHOST_NOT_FOUND. The lambda holds its own copy of the shared gate, so a resolver thread
  // still waiting keeps the gate alive after this object is gone.
  HeldBackResolver() {
    platform::WSASetHostResolver([gate = gate_](const std::string& name, platform::HostEnt& result) {
      if (name == "slow.test") {
        std::unique_lock lock(gate->mutex);
        // The predicate form also returns at once when release() ran before the wait began, and it
        // ignores spurious wake-ups.
        gate->changed.wait(lock, [&] { return gate->released; });
      } else if (name != "fast.test") {
        return platform::WSAHOST_NOT_FOUND;
      }
      in_addr address{};
      inet_pton(AF_INET, name == "slow.test" ? "192.0.2.1" : "192.0.2.7", &address);
      result.name = name;
      result.addresses = {address};
      return 0;
    });
  }
  // Releases first so that a resolver thread still blocked on "slow.test" can finish. Then it
  // clears the resolver so that later tests get the real look-ups again.
  ~HeldBackResolver() {
    release();
    platform::WSASetHostResolver({});
  }
  void release() {
    std::lock_guard lock(gate_->mutex);
    gate_->released = true;
    gate_->changed.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  // Shared with the resolver lambda's copy, which outlives this object.
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

struct LookupFixture : ::testing::Test {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  std::unique_ptr<TWSocket> socket = std::make_unique<TWSocket>();
  SocketRecorder recorder;
  LookupFixture() { recorder.attach(*socket); }
  // Every look-up here ends in exactly one recorder line, so the first line marks the first
  // look-up done.
  bool waitLookup() {
    return pumpUntil(loop, [&] { return !recorder.lines.empty(); });
  }
};

TEST_F(LookupFixture, LocalhostResolvesToTheLoopbackAddress) {
  socket->DnsLookup("localhost");
  ASSERT_TRUE(waitLookup());
  EXPECT_EQ(recorder.sequence(), "dns 0");
  EXPECT_EQ(socket->DnsResult(), "127.0.0.1");
  ASSERT_FALSE(socket->DnsResultList().empty());
  EXPECT_EQ(socket->DnsResultList().front(), "127.0.0.1");
}

TEST_F(LookupFixture, NameUnderInvalidIsHostNotFound) {
  socket->DnsLookup("feeds.example.invalid");
  ASSERT_TRUE(waitLookup());
  // A ".invalid" name gets the not-found code and leaves no result behind.
  EXPECT_EQ(recorder.sequence(), "dns 11001");
  EXPECT_EQ(socket->DnsResult(), "");
}

TEST_F(LookupFixture, InternationalNameIsLookedUpInItsAsciiForm) {
  auto asked = std::make_shared<std::vector<std::string>>();
  auto askedMutex = std::make_shared<std::mutex>();
  // Records each name it is asked for, under a mutex because it runs on a resolver thread. It
  // answers every name with the loopback address.
  platform::WSASetHostResolver([asked, askedMutex](const std::string& name, platform::HostEnt& result) {
    std::lock_guard lock(*askedMutex);
    asked->push_back(name);
    result.name = name;
    result.addresses = {in_addr{htonl(INADDR_LOOPBACK)}};
    return 0;
  });
  socket->DnsLookup(
      "B\xc3\x9c"
      "cher.example");
  ASSERT_TRUE(waitLookup());
  // A name without ASCII form, or one whose ASCII form holds a delimiter (a fullwidth colon's ':'), is
  // not found, and no name server is asked for it.
  socket->DnsLookup("a\xff.example");
  // Each refused name still adds one recorder line. Waiting for two lines and then three keeps the
  // events in order.
  ASSERT_TRUE(pumpUntil(loop, [&] { return recorder.lines.size() == 2; }));
  socket->DnsLookup("feeds.example：8080");
  ASSERT_TRUE(pumpUntil(loop, [&] { return recorder.lines.size() == 3; }));
  // Puts the default resolver back before the checks.
  platform::WSASetHostResolver({});
  EXPECT_EQ(recorder.sequence(), "dns 0 | dns 11001 | dns 11001");
  std::lock_guard lock(*askedMutex);
  // Only the first name reached the resolver, and only in its ASCII form; the two refused names
  // never did.
  EXPECT_EQ(*asked, std::vector<std::string>{"xn--bcher-kva.example"});
}

// A dotted address needs no resolver. The event fires inside DnsLookup, so it is checked without
// pumping the loop.
TEST_F(LookupFixture, DottedAddressIsAnsweredBeforeTheCallReturns) {
  socket->DnsLookup("10.1.2.3");
  EXPECT_EQ(recorder.sequence(), "dns 0");
  EXPECT_EQ(socket->DnsResult(), "10.1.2.3");
}

TEST_F(LookupFixture, ReverseLookupOfLoopbackNamesAHost) {
  socket->ReverseDnsLookup("127.0.0.1");
  ASSERT_TRUE(waitLookup());
  EXPECT_EQ(recorder.sequence(), "dns 0");
  EXPECT_FALSE(socket->DnsResult().empty());
}

TEST_F(LookupFixture, EmptyNameIsRefused) {
  try {
    socket->DnsLookup("");
    FAIL() << "no exception";
  } catch (const ESocketException& e) {
    EXPECT_STREQ(e.what(), "DNS lookup: invalid host name.");
  }
  // With an OnError handler set, the same empty name raises no exception. The handler is called
  // once and the look-up event carries 10022.
  int errors = 0;
  socket->OnError = [&](TCustomWSocket&) { ++errors; };
  socket->DnsLookup("");
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(recorder.sequence(), "dns 10022");
}

TEST_F(LookupFixture, CancelReportsInterruptedAndTheAnswerNeverArrives) {
  HeldBackResolver resolver;
  socket->DnsLookup("slow.test");
  // Gives the look-up time to start and block in the resolver.
  pumpFor(loop, 20);
  socket->CancelDnsLookup();
  // The cancel reports at once, without pumping the loop.
  EXPECT_EQ(recorder.sequence(), "dns 10004");
  resolver.release();
  // The resolver thread now finishes. Pumping afterwards shows that its answer is dropped.
  pumpFor(loop, 100);
  EXPECT_EQ(recorder.sequence(), "dns 10004");
  EXPECT_EQ(socket->DnsResult(), "");
}

TEST_F(LookupFixture, DestroyingTheSocketWithALookupPendingDeliversNothing) {
  HeldBackResolver resolver;
  socket->DnsLookup("slow.test");
  // The resolver thread is still blocked here. Its later answer must reach no socket and add no
  // line.
  socket.reset();
  resolver.release();
  pumpFor(loop, 100);
  EXPECT_EQ(recorder.sequence(), "");
}

TEST_F(LookupFixture, OneSlowLookupDoesNotHoldUpAnother) {
  HeldBackResolver resolver;
  socket->DnsLookup("slow.test");
  TWSocket other;
  SocketRecorder otherLog;
  otherLog.attach(other);
  other.DnsLookup("fast.test");
  // "fast.test" must finish within 2000 ms while "slow.test" still blocks, so the two look-ups
  // cannot share one blocking worker.
  ASSERT_TRUE(pumpUntil(
      loop, [&] { return !otherLog.lines.empty(); }, 2000));
  EXPECT_EQ(otherLog.sequence(), "dns 0");
  EXPECT_EQ(other.DnsResult(), "192.0.2.7");
  EXPECT_EQ(recorder.sequence(), "");
  resolver.release();
  ASSERT_TRUE(waitLookup());
  EXPECT_EQ(recorder.sequence(), "dns 0");
  EXPECT_EQ(socket->DnsResult(), "192.0.2.1");
}

TEST_F(LookupFixture, ANewLookupReplacesAPendingOneQuietly) {
  HeldBackResolver resolver;
  socket->DnsLookup("slow.test");
  // The second look-up takes over quietly: the first one produces no event of its own.
  socket->DnsLookup("fast.test");
  resolver.release();
  ASSERT_TRUE(waitLookup());
  // Extra rounds give the released slow answer time to arrive. It would show as a second line or
  // as result 192.0.2.1.
  pumpFor(loop, 50);
  EXPECT_EQ(recorder.sequence(), "dns 0");
  EXPECT_EQ(socket->DnsResult(), "192.0.2.7");
}

}  // namespace
}  // namespace wendrel::net
