// Local search over 1,000 article files of 20 items each, beside libxslt (in this process) walking the same
// files with document() and contains() and copying the hits into one page, the two taking turns. The Ratio
// counter is our time over libxslt's (below 1: faster).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/feed/clock.h"
#include "app/feed/feed_dates.h"
#include "app/feed/local_file_names.h"
#include "app/store/file_replace.h"
#include "app/store/local_search.h"
#include "bench/support/libxslt_comparison.h"
#include "bench/support/work_files.h"

namespace wendrel::app {
namespace {

constexpr int kFiles = 1000;
constexpr int kItemsPerFile = 20;

constexpr std::string_view kXsltSearch =
    R"~(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
<xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
<xsl:template match="/">
<rss version="2.0"><channel><title>Internal Search</title>
<xsl:for-each select="document(//file)/rss/channel/item">
<xsl:if test="contains(translate(concat(title, ' ', description), $upper, $lower), 'story 7')
              and contains(translate(concat(title, ' ', description), $upper, $lower), 'kernel')">
<xsl:copy-of select="."/>
</xsl:if>
</xsl:for-each>
</channel></rss>
</xsl:template>
</xsl:stylesheet>
)~";

// The bench's files, removed when it ends.
const std::filesystem::path& Folder() {
  static const bench::WorkFolder folder("wendrel-search-bench");
  return folder.Path();
}

struct Files {
  std::filesystem::path folder, feedList, news, fileList, sheet;
};

const Files& Workload() {
  static const Files files = [] {
    Files f;
    f.folder = Folder();
    f.news = f.folder / "Sites";
    std::filesystem::create_directories(f.news);
    f.feedList = f.folder / "wendrel.xml";
    f.fileList = f.folder / "files.xml";
    f.sheet = f.folder / "search.xsl";
    std::string list =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><category><title>All</title>";
    std::string fileList = "<files>";
    for (int n = 0; n < kFiles; ++n) {
      std::string url = "http://feeds.example/" + std::to_string(n) + "/rss.xml";
      list += "<item><title>Feed " + std::to_string(n) + "</title><xmlurl count=\"(20)\" stale=\"2\" period=\"1\">" +
              url + "</xmlurl></item>";
      std::filesystem::path file = f.news / Strip(url);
      fileList += "<file>" + file.string() + "</file>";
      std::string text =
          "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<rss version=\"2.0\"><channel><title>Feed</title>";
      for (int i = 0; i < kItemsPerFile; ++i) {
        std::string s = std::to_string(n * kItemsPerFile + i);
        text += "<item><title>Story " + s + " about the Linux " + (i % 3 ? "desktop" : "kernel") +
                "</title><description><![CDATA[<p>A paragraph about story " + s +
                ", long enough to look like a real summary of a real article.</p>]]></description><link>http://x/" + s +
                "</link><pubDate>01/03/2024 10:00:00</pubDate><age><![CDATA[label]]></age>"
                "<foundDate>01/03/2024 10:00:00</foundDate></item>";
      }
      ReplaceFile(file, text + "</channel></rss>");
    }
    ReplaceFile(f.feedList, list + "</category></channel></rss>");
    ReplaceFile(f.fileList, fileList + "</files>");
    ReplaceFile(f.sheet, kXsltSearch);
    return f;
  }();
  return files;
}

void BM_PhraseSearch1000Files(benchmark::State& state) {
  const Files& f = Workload();
  SystemClock clock;
  SystemTimeZone zone;
  FeedDates dates(clock, zone);
  const std::size_t hits = bench::RunBesideLibxslt(
      state,
      [&] {
        return static_cast<std::size_t>(
            LocalSearch({"", "story 7 kernel", false}, {f.feedList, f.news, f.folder}, dates)->hits);
      },
      f.sheet, f.fileList, "nothing was found");
  state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(BM_PhraseSearch1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
