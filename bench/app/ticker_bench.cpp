// The news ticker on the offscreen platform, 1920 x 20 px, Liberation Sans 12 pt. No established
// component does this job, so each run reports its figure beside an absolute budget:
//   scrolling at normal speed   at most 25 ms of CPU per second,
//   painting one frame          at most 1 ms (median),
//   loading 10,000 ticker lines at most 250 ms and 16 MiB more heap.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/store/file_replace.h"
#include "app/store/news_ticker_file.h"
#include "app/store/ticker_lines.h"
#include "app/widgets/gs_scroller.h"

namespace wendrel::app {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 20;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// A folder with a ticker file of the given number of headline lines, removed afterwards.
struct TickerFile {
  explicit TickerFile(int lines) {
    folder = std::filesystem::temp_directory_path() / ("wendrel-ticker-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> text;
    for (int i = 0; i < lines; ++i)
      text.push_back(TickerLine(i, "Headline number " + std::to_string(i) + " about something that happened today",
                                "http://example.com/story/" + std::to_string(i)));
    WriteNewsTicker(folder, text);
  }
  ~TickerFile() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// The items as the ticker window fills them from the ticker file.
void FillItems(TGsScroller& scroller, const std::vector<TickerItem>& items) {
  const QFont font(QStringLiteral("Liberation Sans"), 12);
  scroller.Items().BeginUpdate();
  scroller.Items().Clear();
  for (const TickerItem& line : items) {
    TScrollerItem& item = scroller.Items().Add();
    item.SetText1(line.text1);
    item.SetHyperlink(line.hyperlink);
    item.SetBackground(QColor::fromRgb(line.backgroundRgb));
    item.SetFont(font);
    item.SetFontColor(QColor::fromRgb(line.fontColorRgb));
    item.SetMargin(line.margin);
  }
  scroller.Items().EndUpdate();
}

// A shown ticker of the benchmark's size holding 100 headlines.
struct ShownTicker {
  ShownTicker() : file(100) {
    scroller.SetBorderStyle(TBorderStyle::bsNone);
    scroller.setGeometry(0, 0, kWidth, kHeight);
    FillItems(scroller, *LoadNetworkTicker(file.folder));
    scroller.show();
    QApplication::processEvents();
  }
  TickerFile file;
  TGsScroller scroller;
};

void BM_ScrollingCpuPerSecond(benchmark::State& state) {
  ShownTicker ticker;
  ticker.scroller.SetScrollSpeed(TScrollSpeed::speed3_Normal);
  double cpuMsPerSecond = 0;
  for (auto _ : state) {
    ticker.scroller.SetActive(true);
    QEventLoop loop;
    QElapsedTimer wall;
    wall.start();
    double cpu = CpuSeconds();
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    cpuMsPerSecond = (CpuSeconds() - cpu) * 1000.0 / (static_cast<double>(wall.elapsed()) / 1000.0);
    ticker.scroller.SetActive(false);
  }
  state.counters["cpu_ms_per_s"] = cpuMsPerSecond;
  state.counters["budget_ms_per_s"] = 25;
}
BENCHMARK(BM_ScrollingCpuPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintOneFrame(benchmark::State& state) {
  ShownTicker ticker;
  std::vector<double> frames;
  for (auto _ : state) {
    ticker.scroller.Tick();
    auto start = std::chrono::steady_clock::now();
    ticker.scroller.repaint();
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(frames.begin(), frames.begin() + static_cast<long>(frames.size() / 2), frames.end());
  state.counters["median_paint_ms"] = frames[frames.size() / 2];
  state.counters["budget_ms"] = 1;
}
BENCHMARK(BM_PaintOneFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadTenThousandLines(benchmark::State& state) {
  TickerFile file(10000);
  double loadMs = 0, heapMiB = 0;
  for (auto _ : state) {
    TGsScroller scroller;
    scroller.resize(kWidth, kHeight);
    std::size_t heap = HeapInUse();
    auto start = std::chrono::steady_clock::now();
    FillItems(scroller, *LoadNetworkTicker(file.folder));
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    heapMiB = static_cast<double>(HeapInUse() - heap) / (1 << 20);
    benchmark::DoNotOptimize(scroller.Items().Count());
  }
  state.counters["load_ms"] = loadMs;
  state.counters["budget_ms"] = 250;
  state.counters["heap_MiB"] = heapMiB;
  state.counters["budget_MiB"] = 16;
}
BENCHMARK(BM_LoadTenThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
