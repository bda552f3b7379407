// Stored files can be damaged, and in network-client mode they come from another machine: any bytes
// taken as a stored article file, a feed or topic list or a ticker file must load, merge and reload
// without a crash, a hang or a leak, and the ticker must read back every line it writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/feed_encoding.h"
#include "app/store/article_file.h"
#include "app/store/feed_pipeline.h"
#include "app/store/file_replace.h"
#include "app/store/list_tree.h"
#include "app/store/list_views.h"
#include "app/store/news_ticker_file.h"
#include "app/store/stored_markup.h"
#include "app/store/ticker_lines.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/xml_writer.h"

namespace {

constexpr std::string_view kFreshFeed =
    "<rss version=\"2.0\"><channel><title>t</title><item><title>New item</title><description>d</description>"
    "<link>http://example.com/new</link><pubDate>Fri, 01 Mar 2024 10:00:00 GMT</pubDate></item></channel></rss>";

bool Load(wendrel::xml::TXpObjModel& model, std::string_view text) {
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(text.data(), text.size());
}

// The folder the stored file goes to, removed when the run ends.
struct ScratchFolder {
  ScratchFolder()
      : path(std::filesystem::temp_directory_path() / ("wendrel-store-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  const std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  using namespace wendrel::app;
  static const SystemClock clock;
  static const FixedTimeZone zone(std::chrono::hours{1});
  static const FeedDates dates(clock, zone);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // As a list: its tree, and what each node shows.
  xml::TXpObjModel list;
  if (Load(list, input)) {
    ListTree tree = BuildListTree(list.Document());
    for (int i = 0; i < tree.size() && i < 64; ++i) {
      tree.Select(i);
      LoadArticles(tree, list.Document(), "/lists/wendrel.xml", false);
      LoadTopics(tree, list.Document(), "/lists/topics.xml", false);
    }
  }

  // As a stored article file: a fresh feed merged into it by the feed pipeline, and the file read back.
  static const ScratchFolder scratch;
  xml::TXpObjModel stored;
  if (Load(stored, input) && ArticleChannel(stored.Document())) {
    const std::filesystem::path file = scratch.path / "stored.xml";
    ReplaceFile(file, input);
    const StoredFeedBody merged = StoreFeedBody(DecodeFeedBody(std::string(kFreshFeed)),
                                                {file, {true, 48}, {}, false, std::nullopt}, dates, RealDisk());
    // The file was read as an article file here: the store reads it so too, and never moves it aside.
    if (!merged.stored.damagedCopy.empty()) std::abort();
    xml::TXpObjModel reread;
    // A name beyond ISO-8859-1 cannot be written under the file's declared encoding; every other
    // merged file reads back with all its items.
    bool latin1 = true;
    for (char16_t c : xml::XpGetXmlText(*stored.GetDocumentElement())) latin1 = latin1 && c <= 0xFF;
    const bool reloaded = Load(reread, ReadFileBytes(file));
    if (latin1 && (merged.fault != FeedBodyFault::None || !reloaded ||
                   static_cast<int>(ArticleItems(reread.Document()).size()) != merged.stored.itemCount))
      std::abort();
    std::vector<TickerArticle> articles;
    AppendTickerArticles(reread.Document(), articles, std::nullopt);
    TickerCycle cycle({25, 50}, nullptr);
    cycle.AddFeed(articles, 0);
    // Every line written reads back as what was written, whatever the titles and links held.
    for (int i = 0; i < cycle.lineCount(); ++i) {
      TickerItem item = ParseTickerLine(cycle.lines()[static_cast<std::size_t>(i)], i);
      if (TickerLine(i, item.text1, item.hyperlink) != cycle.lines()[static_cast<std::size_t>(i)]) std::abort();
    }
  }

  // As a ticker file line.
  ParseTickerLine(input, 0);
  const std::string line = TickerLine(7, input, input);
  const TickerItem item = ParseTickerLine(line, 7);
  if (TickerLine(7, item.text1, item.hyperlink) != line) std::abort();
  return 0;
}
