// The html output method beside libxslt on the same inputs in the same run: the headline sheet with
// method="html" over a 1,000-item article file, and a 10 MB table page. Each run of either side loads the
// source and the style sheet, transforms and saves the page; libxslt runs in this process, taking turns with
// ours. The Ratio counter is our time over libxslt's (below 1: faster). A third benchmark writes one result through the
// HTML filter and through the XML filter; its Ratio is the HTML writer's time over the XML writer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/feed/style_sheets.h"
#include "bench/support/libxslt_comparison.h"
#include "bench/support/work_files.h"
#include "output/filter_html.h"
#include "output/register.h"
#include "xml/obj_model.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace wendrel {
namespace {

namespace fs = std::filesystem;
using bench::Workload;
using bench::WriteFile;

// The bench's files, removed when it ends.
const fs::path& Folder() {
  static const bench::WorkFolder folder("wendrel-html-bench");
  return folder.Path();
}

const Workload& Headlines() {
  static const Workload workload = [] {
    std::string style = app::StyleSheetText(app::HeadlineSheet());
    const std::string open = "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    style.insert(style.find(open) + open.size(), "<xsl:output method=\"html\"/>");
    Workload w{Folder() / "headlines.xsl", Folder() / "articles.xml"};
    WriteFile(w.Style, style);
    WriteFile(w.Source, bench::HeadlineArticles(1000));
    return w;
  }();
  return workload;
}

const Workload& TablePage() {
  static const Workload workload = [] {
    std::string source = "<?xml version=\"1.0\"?><data>";
    for (int i = 0; source.size() < (10u << 20); ++i) {
      const std::string n = std::to_string(i);
      source += "<record id=\"" + n + "\"><name>Name " + n + " &amp; co</name><value>" + std::to_string(i * 37 % 1000) +
                "</value><link>page" + n + ".html?a=1&amp;b=2</link></record>\n";
    }
    source += "</data>";
    Workload w{Folder() / "table.xsl", Folder() / "table.xml"};
    WriteFile(w.Style,
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:output method=\"html\"/>"
              "<xsl:template match=\"/\"><html><head><title>Records</title></head><body><table border=\"1\">"
              "<xsl:for-each select=\"data/record\"><tr><td><xsl:value-of select=\"@id\"/></td>"
              "<td><a href=\"{link}\"><xsl:value-of select=\"name\"/></a></td><td><xsl:value-of select=\"value\"/>"
              "<br/></td></tr></xsl:for-each></table></body></html></xsl:template></xsl:stylesheet>");
    WriteFile(w.Source, source);
    return w;
  }();
  return workload;
}

// The workload's source, loaded as the reader loads it, and a processor over it with the workload's sheet.
struct Transformation {
  explicit Transformation(const Workload& w) {
    output::XpRegisterOutput();
    source.NormalizeData = false;
    source.LoadDataSource(xml::XpFromUtf8(w.Source.string()));
    processor.XmlObjModel = &source;
    processor.SetStyleURL(xml::XpFromUtf8(w.Style.string()));
  }
  Transformation(const Transformation&) = delete;
  Transformation& operator=(const Transformation&) = delete;

  xml::TXpObjModel source;
  xslt::TXpXSLProcessor processor;
};

// Transforms into the filter the style sheet's xsl:output asks for and saves the page; the bytes written.
std::size_t TransformAndSave(const Workload& w) {
  Transformation run(w);
  xslt::TXpXSLProcessor& processor = run.processor;
  if (!processor.ApplyStyle() || !dynamic_cast<output::TXpFilterHTML*>(processor.Filter())) return 0;
  // Written as libxslt writes it: straight into the file, without the flush to the disk that the reader's
  // file replacement adds.
  const fs::path page = Folder() / "page.html";
  {
    xml::TFileStream stream(xml::XpFromUtf8(page.string()), xml::fmCreate);
    processor.Filter()->SaveToStream(stream);
  }
  return fs::file_size(page);
}

void RunOurs(benchmark::State& state, const Workload& w) {
  bench::RunBesideLibxslt(
      state, [&] { return TransformAndSave(w); }, w.Style, w.Source, "the transformation failed",
      Folder() / "libxslt.html");
}

void BM_HeadlineSheetHtml1000Items(benchmark::State& state) { RunOurs(state, Headlines()); }
void BM_TablePageHtml10MB(benchmark::State& state) { RunOurs(state, TablePage()); }

// Discards what is written, so only the writing is timed.
class NullStream : public xml::TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  void Write(const void*, std::int64_t count) override { size_ += count; }
  std::int64_t Seek(std::int64_t, xml::TSeekOrigin) override { return size_; }
  std::int64_t Size() override { return size_; }

 private:
  std::int64_t size_ = 0;
};

// One result written by both filters: the table page's, collected once by each.
void BM_HtmlWritingBesideXml(benchmark::State& state) {
  Transformation run(TablePage());
  xslt::TXpXSLProcessor& processor = run.processor;
  output::TXpFilterHTML html;
  xslt::TXpFilterXML xml;
  for (xslt::TXpFilterBase* filter :
       {static_cast<xslt::TXpFilterBase*>(&html), static_cast<xslt::TXpFilterBase*>(&xml)}) {
    processor.SetFilter(filter);
    if (!processor.ApplyStyle()) return state.SkipWithError("the transformation failed");
  }
  double htmlSeconds = 0, xmlSeconds = 0;
  for (auto _ : state) {
    NullStream htmlOut, xmlOut;
    auto start = std::chrono::steady_clock::now();
    html.SaveToStream(htmlOut);
    htmlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    xml.SaveToStream(xmlOut);
    xmlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(htmlOut.Size() + xmlOut.Size());
  }
  state.counters["Ratio"] = xmlSeconds > 0 ? htmlSeconds / xmlSeconds : 0;
}

BENCHMARK(BM_HeadlineSheetHtml1000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePageHtml10MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HtmlWritingBesideXml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace wendrel
