// The headline page as the local scheme renders it (parse the article file, run the headline sheet beside
// it, write the HTML) for 1,000 to 32,000 items, with and without an enclosure on every item. The page
// should cost the same time per item at every size: per_item is the time of one item.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/browse/page_render.h"
#include "app/feed/style_sheets.h"
#include "bench/support/work_files.h"

namespace wendrel {
namespace {

namespace fs = std::filesystem;

// The bench's folder with the headline sheet in it, removed when the bench ends.
struct SheetFolder {
  SheetFolder() { bench::WriteFile(folder / "headlines.xsl", app::StyleSheetText(app::HeadlineSheet())); }
  bench::WorkFolder folder{"wendrel-headline-bench"};
};

const fs::path& Folder() {
  static const SheetFolder sheetFolder;
  return sheetFolder.folder.Path();
}

void BM_HeadlinePage(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const bool enclosures = state.range(1) != 0;
  const fs::path file = Folder() / ("articles-" + std::to_string(items) + (enclosures ? "-enclosures" : "") + ".xml");
  bench::WriteFile(file, bench::HeadlineArticles(items, "headlines.xsl", enclosures));
  for (auto _ : state) {
    app::LocalPage page = app::RenderLocalPage(file, {Folder()});
    if (page.mimeType != "text/html" || page.body.find("Headline 0") == std::string::npos)
      state.SkipWithError("the page did not render");
    benchmark::DoNotOptimize(page);
  }
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove(file);
}
BENCHMARK(BM_HeadlinePage)
    ->ArgsProduct({{1000, 4000, 16000, 32000}, {0, 1}})
    ->ArgNames({"items", "enclosures"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel
