// From Navigate to the end of loading for an article page of 100 and 1,000 items, rendered by our
// processor through the local scheme; beside it libxslt rendering the same file with the same sheet in this
// process, and the same view loading that ready-made HTML. Then the longest the window waits for its events
// while the page of 32,000 items loads. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineProfile>

#include "app/feed/style_sheets.h"
#include "app/store/file_replace.h"
#include "app/store/local_address.h"
#include "app/ui/page_scheme.h"
#include "app/ui/web_browser.h"
#include "bench/support/libxslt_comparison.h"

namespace {

using wendrel::app::BrowserRole;
using wendrel::app::TWebBrowser;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wendrel-page-bench";
  return folder;
}

// An article file of so many items beside the headline sheet; its path.
std::filesystem::path ArticleFile(int items) {
  std::filesystem::create_directories(Folder());
  wendrel::platform::ReplaceFile(Folder() / "headlines.xsl",
                                 wendrel::app::StyleSheetText(wendrel::app::HeadlineSheet()));
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\n<rss version=\"2.0\"><channel>"
      "<title>Bench</title><link>http://example.com/</link><description>d</description>"
      "<image><title>Bench</title><url>WendrelIcon.gif</url><link>#</link></image>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    text += "<item><title>Headline number " + n + "</title><description>The story of item " + n +
            ", told in a sentence or two of plain text.</description><link>http://example.com/" + n +
            "</link><pubDate>12/12/2026 10:00:00</pubDate><age>1 hour old</age><foundDate>12/12/2026 "
            "10:00:00</foundDate></item>";
  }
  const std::filesystem::path file = Folder() / ("articles" + std::to_string(items) + ".xml");
  wendrel::platform::ReplaceFile(file, text + "</channel></rss>");
  return file;
}

void LoadAndWait(TWebBrowser& browser, const std::filesystem::path& file) {
  QSignalSpy finished(&browser, &QWebEngineView::loadFinished);
  browser.Navigate(wendrel::app::LocalAddress(file));
  finished.wait(30000);
}

void BM_NavigateToDocumentComplete(benchmark::State& state) {
  const std::filesystem::path file = ArticleFile(static_cast<int>(state.range(0)));
  TWebBrowser browser(BrowserRole::OwnPages);
  browser.resize(800, 600);
  browser.show();
  for (auto _ : state) LoadAndWait(browser, file);
}
BENCHMARK(BM_NavigateToDocumentComplete)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A timer that should tick every millisecond measures how long the window's thread was held.
void BM_LongestWindowPause(benchmark::State& state) {
  const std::filesystem::path file = ArticleFile(static_cast<int>(state.range(0)));
  TWebBrowser browser(BrowserRole::OwnPages);
  browser.resize(800, 600);
  browser.show();
  using Clock = std::chrono::steady_clock;
  Clock::duration longest{};
  for (auto _ : state) {
    Clock::time_point last = Clock::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
    });
    ticks.start(1);
    LoadAndWait(browser, file);
  }
  state.counters["longest_pause_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_LongestWindowPause)->Arg(32000)->Unit(benchmark::kMillisecond);

// The same file rendered by libxslt alone, into a file as the view would load it.
void BM_LibxsltRender(benchmark::State& state) {
  const std::filesystem::path file = ArticleFile(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (wendrel::bench::RunLibxslt(Folder() / "headlines.xsl", file, {Folder() / "libxslt.html"}).length == 0)
      state.SkipWithError("libxslt failed");
}
BENCHMARK(BM_LibxsltRender)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadReadyHtml(benchmark::State& state) {
  const std::filesystem::path file = ArticleFile(static_cast<int>(state.range(0)));
  const std::filesystem::path html = Folder() / ("ready" + std::to_string(state.range(0)) + ".html");
  if (wendrel::bench::RunLibxslt(Folder() / "headlines.xsl", file, {html}).length == 0)
    state.SkipWithError("libxslt failed");
  TWebBrowser browser(BrowserRole::OwnPages);
  browser.resize(800, 600);
  browser.show();
  for (auto _ : state) LoadAndWait(browser, html);
}
BENCHMARK(BM_LoadReadyHtml)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  wendrel::app::RegisterLocalScheme();
  QApplication application(argc, argv);
  TWebBrowser::UseProfile(new QWebEngineProfile(&application));
  TWebBrowser::LocalPages().SetFolders({Folder()});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
