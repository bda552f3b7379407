// One tree edit on a feed list of 1,000 feeds, as the user waits for it: the drop itself (backup,
// change, save) and the reload of the tree that follows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/store/file_replace.h"
#include "app/store/list_edit.h"
#include "app/store/list_file.h"

namespace wendrel::app {
namespace {

std::string FeedListOf1000Feeds() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"wendrel.xsl\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n";
  for (int c = 0; c < 20; ++c) {
    text += " <category>\r\n  <title><![CDATA[Category " + std::to_string(c) + "]]></title>\r\n";
    for (int f = 0; f < 50; ++f) {
      const std::string n = std::to_string(c) + "-" + std::to_string(f);
      text += "  <item>\r\n   <title><![CDATA[Feed " + n +
              "]]></title>\r\n   <xmlurl count=\"(10)\" stale=\"2\" period=\"1\"><![CDATA[http://feeds.example/" + n +
              "/rss.xml]]></xmlurl>\r\n  </item>\r\n";
    }
    text += " </category>\r\n";
  }
  return text + "</channel>\r\n</rss>\r\n";
}

void DropOneFeedInListOf1000Feeds(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("wendrel-edit-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string original = FeedListOf1000Feeds();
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
    benchmark::DoNotOptimize(list.LoadTree(outcome.selectIndex, tree.OpenNodes()).size());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(DropOneFeedInListOf1000Feeds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
