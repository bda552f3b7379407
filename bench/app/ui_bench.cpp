// The reader's window: message round trips through the bridge beside Qt's own queued calls, and the
// start-up of the main window over a feed list of 500 feeds.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/feed/clock.h"
#include "app/ui/main_window.h"
#include "app/ui/message_loop_bridge.h"
#include "platform/file_replace.h"
#include "platform/message_loop.h"

namespace {

using namespace wendrel;

// One posted message handled through the bridge, waited for in Qt's event loop.
void BM_BridgeRoundTrip(benchmark::State& state) {
  platform::MessageLoop& loop = platform::MessageLoop::current();
  app::MessageLoopBridge bridge(loop);
  bool handled = false;
  const platform::WindowId window = loop.createWindow([&](unsigned, std::uintptr_t, std::intptr_t) { handled = true; });
  for (auto _ : state) {
    handled = false;
    loop.postMessage(window, platform::WM_USER);
    while (!handled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  loop.destroyWindow(window);
}
BENCHMARK(BM_BridgeRoundTrip);

// The same round trip as Qt's own queued call.
void BM_QueuedInvokeRoundTrip(benchmark::State& state) {
  QObject receiver;
  bool handled = false;
  for (auto _ : state) {
    handled = false;
    QMetaObject::invokeMethod(
        &receiver, [&] { handled = true; }, Qt::QueuedConnection);
    while (!handled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}
BENCHMARK(BM_QueuedInvokeRoundTrip);

std::string FeedList(int categories, int feedsEach) {
  std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n";
  for (int c = 0; c < categories; ++c) {
    text += " <category>\r\n  <title><![CDATA[Category " + std::to_string(c) + "]]></title>\r\n";
    for (int f = 0; f < feedsEach; ++f) {
      const std::string n = std::to_string(c * feedsEach + f);
      text += "  <item>\r\n   <title><![CDATA[Feed " + n +
              "]]></title>\r\n   <xmlurl count=\"(0)\" stale=\"2\" period=\"1\">"
              "<![CDATA[http://feeds.example/" +
              n + ".xml]]></xmlurl>\r\n  </item>\r\n";
    }
    text += " </category>\r\n";
  }
  return text + "</channel>\r\n</rss>\r\n";
}

// The main window's start-up (settings, both lists into their trees, the window shown) and its end.
void BM_StartUpWith500Feeds(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("wendrel-ui-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  platform::ReplaceFile(folder / "wendrel.xml", FeedList(50, 10));
  app::SystemClock clock;
  app::SystemTimeZone zone;
  platform::MessageLoop& loop = platform::MessageLoop::current();
  for (auto _ : state) {
    auto form = std::make_unique<app::TForm1>(loop, app::ReaderEnvironment{folder, folder / "wendrel", clock, zone});
    benchmark::DoNotOptimize(form->SourceView);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartUpWith500Feeds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
