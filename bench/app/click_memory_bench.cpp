// The main window's memory over many clicks' worth of browsing: the feed tree painted row by row, the headline
// page rendered, a feed clicked in the tree and shown, and an article opened in a tab and closed. Each bench
// runs some rounds first, so that what is made once (caches, the engine's pages) is not taken for growth, then
// reports the heap in use and the resident size before and after its measured rounds, and what a round kept.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb draws through GL).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

#include "app/browse/page_render.h"
#include "app/feed/clock.h"
#include "app/feed/local_file_names.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_window.h"
#include "app/ui/message_loop_bridge.h"
#include "app/ui/page_scheme.h"
#include "app/ui/web_browser.h"
#include "bench/support/fetch_comparison.h"
#include "bench/support/memory_in_use.h"
#include "bench/support/work_files.h"
#include "platform/message_loop.h"

namespace {

using namespace wendrel;
namespace fs = std::filesystem;

constexpr int kCategories = 5;
constexpr int kFeedsEach = 10;
constexpr int kItems = 200;
constexpr int kPageWaitMs = 30000;

std::string FeedUrl(int feed) { return "http://feeds.example/" + std::to_string(feed) + ".xml"; }

std::string FeedList() {
  std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n";
  for (int c = 0; c < kCategories; ++c) {
    text += "<category><title><![CDATA[Category " + std::to_string(c) + "]]></title>\r\n";
    for (int f = 0; f < kFeedsEach; ++f) {
      const int feed = c * kFeedsEach + f;
      text += "<item><title><![CDATA[Feed " + std::to_string(feed) +
              "]]></title><xmlurl count=\"(200)\" stale=\"2\" period=\"1\"><![CDATA[" + FeedUrl(feed) +
              "]]></xmlurl></item>\r\n";
    }
    text += "</category>\r\n";
  }
  return text + "</channel>\r\n</rss>\r\n";
}

// A stored article file as the poll writes it, its items the feed's own.
std::string ArticleFile(int feed) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\n"
      "<rss version=\"2.0\"><channel><title>Feed " +
      std::to_string(feed) + "</title><link>http://example.com/</link><description>d</description>";
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(feed) + "-" + std::to_string(i);
    text += "<item><title>Headline " + n + "</title><description>The story of item " + n +
            ", told in a sentence or two of plain text.</description><link>http://example.com/" + n +
            "</link><pubDate>12/12/2026 10:00:00</pubDate><age> (2 hours)</age><foundDate>12/12/2026 "
            "10:00:00</foundDate></item>";
  }
  return text + "</channel></rss>";
}

// The reader's window over a program folder whose feeds are all stored, shown with its feed tree open.
class Reader {
 public:
  Reader() {
    bench::WriteFile(folder_ / "wendrel.xml", FeedList());
    // No poll during the bench: only the work measured runs.
    bench::WriteFile(folder_ / "wendrel.ini", "[Articles]\r\nAuto=0\r\nOnStartup=0\r\n");
    form_ = std::make_unique<app::TForm1>(loop_,
                                          app::ReaderEnvironment{folder_.Path(), folder_ / "wendrel", clock_, zone_});
    fs::create_directories(form_->state.NewsFolder);
    for (int feed = 0; feed < kCategories * kFeedsEach; ++feed)
      bench::WriteFile(form_->state.NewsFolder / app::Strip(FeedUrl(feed)), ArticleFile(feed));
    form_->resize(1000, 700);
    form_->show();
    form_->SourceView->expandAll();
  }

  app::TForm1& form() { return *form_; }
  fs::path ArticleFileOf(int feed) const { return form_->state.NewsFolder / app::Strip(FeedUrl(feed)); }

  // Clicks the feed's row in the tree, as the user opens it, and waits for its page.
  bool ClickFeed(int feed) {
    app::ListTreeView& view = *form_->SourceView;
    const app::ListTree& tree = view.tree();
    const std::string title = "Feed " + std::to_string(feed);
    int node = 0;
    while (node < tree.size() && tree.node(node).text != title) ++node;
    if (node == tree.size()) return false;
    const QModelIndex index = view.listModel().IndexOf(node);
    view.scrollTo(index);
    QSignalSpy finished(form_->Web1, &QWebEngineView::loadFinished);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    return finished.wait(kPageWaitMs) && finished.takeFirst().at(0).toBool();
  }

 private:
  bench::WorkFolder folder_{"wendrel-click-memory-bench"};
  app::SystemClock clock_;
  app::SystemTimeZone zone_;
  platform::MessageLoop& loop_ = platform::MessageLoop::current();
  // The platform's loop runs inside Qt's, as in the program.
  app::MessageLoopBridge bridge_{loop_};
  std::unique_ptr<app::TForm1> form_;
};

// Frees what was let go of later (closed tabs, finished pages) before memory is read.
void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Runs warm-up rounds, then the measured ones, and reports memory before and after the measured rounds. A round
// answers false when its work failed.
void MeasureRounds(benchmark::State& state, int warmUp, const std::function<bool(int round)>& round) {
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < warmUp; ++i)
      if (!round(i)) return state.SkipWithError("a warm-up round failed");
    Settle();
    const std::size_t heapBefore = bench::MemoryInUse();
    const std::size_t residentBefore = bench::ResidentBytes();
    for (int i = 0; i < rounds; ++i)
      if (!round(warmUp + i)) return state.SkipWithError("a round failed");
    Settle();
    const std::size_t heapAfter = bench::MemoryInUse();
    const std::size_t residentAfter = bench::ResidentBytes();
    constexpr double kMiB = 1 << 20;
    state.counters["heap_before_MiB"] = static_cast<double>(heapBefore) / kMiB;
    state.counters["heap_after_MiB"] = static_cast<double>(heapAfter) / kMiB;
    state.counters["rss_before_MiB"] = static_cast<double>(residentBefore) / kMiB;
    state.counters["rss_after_MiB"] = static_cast<double>(residentAfter) / kMiB;
    state.counters["heap_kept_per_round_kB"] =
        (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / rounds / 1024;
    state.counters["rss_kept_per_round_kB"] =
        (static_cast<double>(residentAfter) - static_cast<double>(residentBefore)) / rounds / 1024;
  }
}

// The whole feed tree painted once a round, a page of rows at a time, as scrolling through it paints it.
void BM_FeedTreePaints(benchmark::State& state) {
  Reader reader;
  app::ListTreeView& view = *reader.form().SourceView;
  QScrollBar& bar = *view.verticalScrollBar();
  MeasureRounds(state, 20, [&](int) {
    for (int top = bar.minimum();; top += bar.pageStep()) {
      bar.setValue(top);
      view.viewport()->repaint();
      if (top >= bar.maximum()) break;
    }
    return true;
  });
}
BENCHMARK(BM_FeedTreePaints)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A feed's headline page as the local scheme renders it for the browser.
void BM_HeadlinePageRenders(benchmark::State& state) {
  Reader reader;
  const std::vector<fs::path> folders{reader.form().state.NewsFolder};
  MeasureRounds(state, 20, [&](int round) {
    const app::LocalPage page = app::RenderLocalPage(reader.ArticleFileOf(round % kFeedsEach), folders);
    return page.mimeType == "text/html";
  });
}
BENCHMARK(BM_HeadlinePageRenders)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Three feeds clicked in the tree and shown in the first tab, as a user reads them.
void BM_FeedClicks(benchmark::State& state) {
  Reader reader;
  MeasureRounds(state, 10, [&](int round) {
    for (int click = 0; click < 3; ++click)
      if (!reader.ClickFeed((3 * round + click) % (kCategories * kFeedsEach))) return false;
    return true;
  });
}
BENCHMARK(BM_FeedClicks)->Arg(100)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

// An article opened in a tab of its own from a loopback server, and the tab closed again.
void BM_ArticleTabOpenAndClose(benchmark::State& state) {
  bench::LocalServer server(
      "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Article</title></head><body><h1>An "
      "article</h1><p>" +
      std::string(2000, 'x') + "</p></body></html>");
  Reader reader;
  app::TForm1& form = reader.form();
  MeasureRounds(state, 10, [&](int round) {
    form.OpenLinkInTab(QString::fromStdString(server.Url(round)), "Article", false);
    QSignalSpy finished(form.ActiveTabBrowser, &QWebEngineView::loadFinished);
    const bool loaded = finished.wait(kPageWaitMs);
    form.CloseTabBtnClick();
    Settle();
    return loaded && form.ExtraTabs() == 0;
  });
}
BENCHMARK(BM_ArticleTabOpenAndClose)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  app::RegisterLocalScheme();
  QApplication application(argc, argv);
  app::TWebBrowser::UseProfile(new QWebEngineProfile(&application));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
