/*
 * Tests the bridge that runs the platform message loop's windows, posts and timers inside Qt's
 * event loop. The fixture collects every unhandled handler error into a list and removes that
 * handler on teardown. The tests cover a post handled inside a modal dialog opened by another
 * handler, a throwing handler, an idle loop, timers, and a blocking HTTP GET that must let Qt
 * timers keep firing. SlowServer is a one-shot loopback server whose answer waits on a condition
 * the test controls.
 */
#include "app/ui/message_loop_bridge.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "app/ui/guarded.h"
#include "net/http_cli.h"

namespace wendrel::app {
namespace {

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors that escape a window handler land here, so a test can check their messages.
    SetUnhandledErrorHandler([this](const std::string& message) { errors.push_back(message); });
  }
  // Removed so that no later test reports into a fixture that has been destroyed.
  void TearDown() override { SetUnhandledErrorHandler(nullptr); }

  platform::MessageLoop& loop = platform::MessageLoop::current();
  // Declared after loop, so the loop reference is set before the bridge is built on it.
  MessageLoopBridge bridge{loop};
  std::vector<std::string> errors;
};

TEST_F(Bridge, APostIsHandledInsideAModalDialogThatAHandlerOpened) {
  QDialog dialog;
  bool handledInside = false;
  // Sees the dialog visible only if the bridge dispatches the post from inside dialog.exec()'s
  // nested event loop; accepting then ends that loop.
  const platform::WindowId closer = loop.createWindow([&](unsigned, std::uintptr_t, std::intptr_t) {
    handledInside = dialog.isVisible();
    dialog.accept();
  });
  // The opener posts to the closer and then blocks in exec(), so the closer's message can only run
  // inside the dialog.
  const platform::WindowId opener = loop.createWindow([&](unsigned, std::uintptr_t, std::intptr_t) {
    loop.postMessage(closer, platform::WM_USER);
    // A guard that ends the dialog if the post never runs inside it.
    QTimer::singleShot(25000, &dialog, &QDialog::reject);
    dialog.exec();
  });
  loop.postMessage(opener, platform::WM_USER);
  EXPECT_TRUE(QTest::qWaitFor([&] { return handledInside; }, 30000));
  loop.destroyWindow(opener);
  loop.destroyWindow(closer);
}

TEST_F(Bridge, AHandlerExceptionReachesTheErrorHandlerAndTheLoopGoesOn) {
  int after = 0;
  const platform::WindowId window = loop.createWindow([&](unsigned msg, std::uintptr_t, std::intptr_t) {
    // Only the first message throws; the second, WM_USER + 1, counts as proof that the loop went
    // on.
    if (msg == platform::WM_USER) throw std::runtime_error("handler failed");
    ++after;
  });
  loop.postMessage(window, platform::WM_USER);
  loop.postMessage(window, platform::WM_USER + 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return after == 1; }, 30000));
  // The handler receives the exception's what() text, exactly once.
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  loop.destroyWindow(window);
}

TEST_F(Bridge, AnIdleLoopDoesNotSpin) {
  const platform::WindowId window = loop.createWindow([](unsigned, std::uintptr_t, std::intptr_t) {});
  // A one-minute timer gives the loop something pending but nothing due during the test.
  loop.setTimer(window, 1, std::chrono::minutes(1));
  // Lets startup events drain before wake-ups are counted.
  QTest::qWait(50);
  int wakeUps = 0;
  // Counts the dispatcher's awake signals; the bridge as context object disconnects the lambda
  // when the fixture goes.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &bridge, [&] { ++wakeUps; });
  QTest::qWait(300);
  // qWait itself wakes every few milliseconds; a spinning loop would wake thousands of times.
  EXPECT_LT(wakeUps, 200);
  loop.destroyWindow(window);
}

TEST_F(Bridge, TimersTickOnTheLoopUntilKilled) {
  int ticks = 0;
  const platform::WindowId window = loop.createWindow([&](unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == platform::WM_TIMER) ++ticks;
  });
  // Timer id 1 every 5 ms; three ticks show it repeats.
  loop.setTimer(window, 1, std::chrono::milliseconds(5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 30000));
  loop.killTimer(window, 1);
  const int stopped = ticks;
  // About eight intervals pass after killTimer, and no tick may arrive in them.
  QTest::qWait(40);
  EXPECT_EQ(ticks, stopped);
  loop.destroyWindow(window);
}

// A loopback HTTP server that answers one request once answerNow() holds (or after half a minute).
class SlowServer {
 public:
  explicit SlowServer(std::function<bool()> answerNow) {
    // Binds to loopback on port 0, since the address is zeroed, so the system picks a free port,
    // which getsockname then reads back.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread serves exactly one connection, then ends.
    thread_ = std::thread([this, answerNow = std::move(answerNow)] {
      const int client = ::accept(listener_, nullptr, nullptr);
      // accept fails when the destructor shuts the listener down before any client connected, and
      // the thread just returns.
      if (client < 0) return;
      char buffer[4096];
      std::string request;
      // Reads until the blank line ending the request headers, or until the client closes or
      // fails.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Polls the condition every 5 ms, giving up after 30 seconds so a test never hangs.
      while (!answerNow() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // HTTP/1.0 without Content-Length: the body ends when the connection closes.
      const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    });
  }
  ~SlowServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

TEST_F(Bridge, ASynchronousGetKeepsAQtTimerFiring) {
  // The answer waits for the ticks: a blocked window would see none and get it only half a minute later.
  std::atomic<int> ticks = 0;
  // The server answers only after five ticks of the Qt timer below.
  SlowServer server([&ticks] { return ticks >= 5; });
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  // Ticks every 20 ms, so five ticks take about 100 ms if the loop keeps running during Get.
  timer.start(20);
  net::THttpCli client(loop);
  client.URL = server.Url();
  std::string body;
  // Data may arrive in several chunks; each is appended.
  client.OnDocData = [&](net::THttpCli&, const char* data, int length) {
    body.append(data, static_cast<std::size_t>(length));
  };
  // Get returns only after the whole exchange, so reaching the checks below with five ticks shows
  // Qt timers fired while it waited.
  client.Get();
  EXPECT_EQ(client.StatusCode(), 200);
  EXPECT_EQ(body, "hello");
  EXPECT_GE(ticks, 5);
}

}  // namespace
}  // namespace wendrel::app
