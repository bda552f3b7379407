// Stored files can be damaged, and in network-client mode they come from another machine: any bytes
// taken as a stored article file, a feed or topic list or a ticker file must load, merge and reload
// without a crash, a hang or a leak, and the ticker must read back every line it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/store/article_file.h"
#include "app/store/article_store.h"
#include "app/store/list_tree.h"
#include "app/store/list_views.h"
#include "app/store/news_ticker_file.h"
#include "app/store/stored_markup.h"
#include "app/store/ticker_lines.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/xml_writer.h"

namespace {

constexpr std::string_view kFreshDocument =
    "<rss version=\"2.0\"><channel><title>t</title><item><title>New item</title><description>d</description>"
    "<link>http://example.com/new</link><pubDate>01/03/2024 10:00:00</pubDate><age>a</age>"
    "<foundDate>01/03/2024 10:00:00</foundDate></item></channel></rss>";

bool Load(wendrel::xml::TXpObjModel& model, std::string_view text) {
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(text.data(), text.size());
}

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

  // As a stored article file: merged with a fresh item, written, and read back.
  xml::TXpObjModel stored;
  xml::TXpObjModel fresh;
  Load(fresh, kFreshDocument);
  if (Load(stored, input) && ArticleChannel(stored.Document())) {
    MergeArticleDocuments(stored.Document(), fresh.Document(), {true, 48}, dates);
    const std::string text = ArticleFileText(*stored.GetDocumentElement());
    xml::TXpObjModel reread;
    // A name beyond ISO-8859-1 cannot be written under the file's declared encoding; every other
    // merged file reads back with all its items.
    bool latin1 = true;
    for (char16_t c : xml::XpGetXmlText(*stored.GetDocumentElement())) latin1 = latin1 && c <= 0xFF;
    bool reloaded = Load(reread, text);
    if (latin1 && (!reloaded || ArticleItems(reread.Document()).size() != ArticleItems(stored.Document()).size()))
      std::abort();
    TickerCycle cycle({25, 50}, nullptr);
    cycle.AddFeed(TickerArticles(reread.Document()), 0);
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
