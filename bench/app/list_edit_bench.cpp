// One tree edit on a feed list of 1,000 feeds, as the user waits for it: the drop itself (backup,
// change, save) and the reload of the tree that follows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/store/file_replace.h"
#include "app/store/list_edit.h"
#include "app/store/list_file.h"
#include "bench/support/feed_list_text.h"
#include "bench/support/work_files.h"

namespace wendrel::app {
namespace {

void DropOneFeedInListOf1000Feeds(benchmark::State& state) {
  const bench::WorkFolder folder("wendrel-edit-bench");
  const std::string original = bench::FeedListText(20, 50);
  ListEditUi ui;
  for (auto _ : state) {
    state.PauseTiming();
    ReplaceFile(folder / "wendrel.xml", original);
    ListFile list(folder / "wendrel.xml");
    ListTree tree = list.LoadTree(0);
    state.ResumeTiming();
    // The first feed of the first category onto the last category.
    ListEdit edit{list, tree, ListKind::Feeds, false, ui};
    EditOutcome outcome = SourceViewDragDrop(edit, 1, tree.size() - 51);
    benchmark::DoNotOptimize(list.LoadTree(outcome.selectIndex).size());
  }
}
BENCHMARK(DropOneFeedInListOf1000Feeds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
