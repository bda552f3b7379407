// OPML import and export of 5,000 feeds in 250 folders, each beside libxslt doing the same work on the
// same files in the same run: for the import a sheet that writes the same feed-list text from the OPML,
// for the export the reader's own OPML sheet over the feed list. Libxslt runs in this process, taking turns
// with ours; the Ratio counter is our time over libxslt's (below 1: faster).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/feed/style_sheets.h"
#include "app/store/file_replace.h"
#include "app/store/list_file.h"
#include "app/store/opml_export.h"
#include "app/store/opml_import.h"
#include "bench/support/libxslt_comparison.h"
#include "bench/support/work_files.h"

namespace wendrel::app {
namespace {

constexpr int kFolders = 250;
constexpr int kFeedsPerFolder = 20;

// The feed-list text of an OPML file, as the import writes it.
constexpr std::string_view kImportSheet =
    R"~(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" encoding="iso-8859-1" cdata-section-elements="title xmlurl"/>
<xsl:template match="/">
<xsl:processing-instruction name="xml-stylesheet">type="text/xsl" href="wendrel.xsl"</xsl:processing-instruction>
<rss version="2.0"><channel>
<xsl:for-each select="//outline[not(@xmlUrl) and *[1]/@xmlUrl]">
<category><title><xsl:value-of select="@text"/></title>
<xsl:for-each select="outline[@xmlUrl]">
<item><title><xsl:value-of select="@text"/></title>
<xmlurl count="(0)" stale="0" period="0"><xsl:value-of select="normalize-space(@xmlUrl)"/></xmlurl></item>
</xsl:for-each></category>
</xsl:for-each>
</channel></rss>
</xsl:template>
</xsl:stylesheet>
)~";

// The bench's files, removed when it ends.
const std::filesystem::path& Folder() {
  static const bench::WorkFolder folder("wendrel-opml-bench");
  return folder.Path();
}

struct Files {
  std::filesystem::path folder, opml, feedList, importSheet, opmlSheet;
};

const Files& Workload() {
  static const Files files = [] {
    Files f;
    f.folder = Folder();
    f.opml = f.folder / "feeds.opml";
    f.feedList = f.folder / "wendrel.xml";
    f.importSheet = f.folder / "import.xsl";
    f.opmlSheet = f.folder / "opml.xsl";
    std::string opml = "<?xml version=\"1.0\"?>\n<opml version=\"1.1\"><head><title>Bench</title></head><body>\n";
    for (int c = 0; c < kFolders; ++c) {
      opml += " <outline text=\"Folder " + std::to_string(c) + "\">\n";
      for (int i = 0; i < kFeedsPerFolder; ++i) {
        std::string n = std::to_string(c) + "-" + std::to_string(i);
        opml += "  <outline text=\"Feed " + n + " &amp; more\" type=\"rss\" xmlUrl=\"http://feeds.example/" + n +
                "/rss.xml?a=1&amp;b=2\" htmlUrl=\"http://feeds.example/" + n + "/\"/>\n";
      }
      opml += " </outline>\n";
    }
    ReplaceFile(f.opml, opml + "</body></opml>\n");
    ReplaceFile(f.feedList, ConvertedFeedList(ConvertOpmlFile(f.opml).categories));
    ReplaceFile(f.importSheet, kImportSheet);
    ReplaceFile(f.opmlSheet, StyleSheetText(OpmlSheet()));
    return f;
  }();
  return files;
}

void BM_ImportOpml5000Feeds(benchmark::State& state) {
  const Files& f = Workload();
  bench::RunBesideLibxslt(
      state, [&] { return ConvertedFeedList(ConvertOpmlFile(f.opml).categories).size(); }, f.importSheet, f.opml,
      "nothing was produced");
}

void BM_ExportOpml5000Feeds(benchmark::State& state) {
  const Files& f = Workload();
  bench::RunBesideLibxslt(
      state,
      [&] {
        ListFile list(f.feedList);
        list.Load();
        return FeedListOpml(list).size();
      },
      f.opmlSheet, f.feedList, "nothing was produced");
}

BENCHMARK(BM_ImportOpml5000Feeds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOpml5000Feeds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
