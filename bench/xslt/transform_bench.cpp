// Transformations beside libxslt (through its C API, in the same process) on the same inputs in the same
// run: the headline sheet over a 1,000-item article file, an identity transform of a 10 MB document, and
// Muenchian grouping (xsl:key + generate-id) over 20,000 items. Each run of either library loads the source
// and the style sheet, transforms, writes the result text and frees everything. Both write in the same
// output method, unindented: html for the headline page (libxslt's choice for a result rooted in <html>, and
// the reader's filter for its pages), xml for the others. our_length and libxslt_length are the lengths of the
// two results; they differ only in the XML declaration, our CR LF line ends and our "&#160;" for a no-break
// space. time_ratio is our time over libxslt's (below 1: ours is faster); the Once
// benchmarks time a single run each, the first touch of fresh memory included.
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
  static const bench::WorkFolder folder("wendrel-xslt-bench");
  return folder.Path();
}

const Workload& Headlines() {
  static const Workload workload = [] {
    Workload w{Folder() / "headlines.xsl", Folder() / "articles.xml"};
    WriteFile(w.Style, app::StyleSheetText(app::HeadlineSheet()));
    WriteFile(w.Source, bench::HeadlineArticles(1000));
    return w;
  }();
  return workload;
}

const Workload& Identity() {
  static const Workload workload = [] {
    std::string source = "<?xml version=\"1.0\"?><data>";
    for (int i = 0; source.size() < (10u << 20); ++i) {
      const std::string n = std::to_string(i);
      source += "<record id=\"" + n + "\" kind=\"k" + std::to_string(i % 7) + "\"><name>Name " + n + "</name><value>" +
                std::to_string(i * 37 % 1000) + "</value><!-- note --></record>\n";
    }
    source += "</data>";
    Workload w{Folder() / "identity.xsl", Folder() / "data.xml"};
    WriteFile(w.Style,
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
              "</xsl:template></xsl:stylesheet>");
    WriteFile(w.Source, source);
    return w;
  }();
  return workload;
}

const Workload& Grouping() {
  static const Workload workload = [] {
    std::string source = "<?xml version=\"1.0\"?><items>";
    for (int i = 0; i < 20000; ++i)
      source += "<item group=\"g" + std::to_string(i * 7919 % 200) + "\">" + std::to_string(i) + "</item>";
    source += "</items>";
    Workload w{Folder() / "grouping.xsl", Folder() / "items.xml"};
    WriteFile(w.Style,
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
              "<xsl:key name=\"g\" match=\"item\" use=\"@group\"/>"
              "<xsl:template match=\"/\"><groups><xsl:for-each select=\"//item[generate-id() = "
              "generate-id(key('g', @group)[1])]\"><xsl:sort select=\"@group\"/><group name=\"{@group}\" "
              "count=\"{count(key('g', @group))}\"/></xsl:for-each></groups></xsl:template></xsl:stylesheet>");
    WriteFile(w.Source, source);
    return w;
  }();
  return workload;
}

// The output method both libraries write a workload's result in.
enum class Method { Xml, Html };

// The length of the result text.
std::size_t Transform(const Workload& w, Method method) {
  xml::TXpObjModel source;
  source.NormalizeData = false;
  source.LoadDataSource(xml::XpFromUtf8(w.Source.string()));
  output::XpRegisterOutput();
  xslt::TXpFilterXML xmlFilter;
  xmlFilter.SetFormattedOutput(false);
  // As the reader writes its pages.
  output::TXpFilterHTML htmlFilter;
  htmlFilter.FormattedOutput = false;
  htmlFilter.XmlValidHtml = false;
  xslt::TXpXSLProcessor processor;
  processor.XmlObjModel = &source;
  if (method == Method::Html) {
    processor.SetFilter(&htmlFilter);
  } else {
    processor.SetFilter(&xmlFilter);
  }
  processor.SetStyleURL(xml::XpFromUtf8(w.Style.string()));
  if (!processor.ApplyStyle()) return 0;
  return method == Method::Html ? htmlFilter.HTMLText().size() : xmlFilter.GetResultText().size();
}

// The length of the result text, written unindented as ours; 0 when the transformation fails or libxslt
// writes in another method.
std::size_t TransformWithLibxslt(const Workload& w, Method method) {
  const bench::LibxsltResult run = bench::RunLibxslt(w.Style, w.Source, {.file = {}, .indent = false});
  return run.html == (method == Method::Html) ? run.length : 0;
}

using Runner = std::size_t (*)(const Workload&, Method);

double Seconds(Runner run, const Workload& w, Method method, std::size_t& produced) {
  const auto start = std::chrono::steady_clock::now();
  produced = run(w, method);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each library runs its turns one after the other, so that neither pays for what the other left to free.
void Compare(benchmark::State& state, const Workload& w, Method method) {
  double ours = 0;
  double theirs = 0;
  std::size_t produced = 0;
  std::size_t peerProduced = 0;
  for (auto _ : state) ours += Seconds(Transform, w, method, produced);
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    theirs += Seconds(TransformWithLibxslt, w, method, peerProduced);
  if (produced == 0 || peerProduced == 0) state.SkipWithError("a transformation failed");
  state.counters["time_ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["libxslt_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
  state.counters["our_length"] = static_cast<double>(produced);
  state.counters["libxslt_length"] = static_cast<double>(peerProduced);
}

void BM_HeadlineSheet1000Items(benchmark::State& state) { Compare(state, Headlines(), Method::Html); }
void BM_IdentityTransform10MB(benchmark::State& state) { Compare(state, Identity(), Method::Xml); }
void BM_MuenchianGrouping20000Items(benchmark::State& state) { Compare(state, Grouping(), Method::Xml); }

BENCHMARK(BM_HeadlineSheet1000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentityTransform10MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdentityTransform10MB)->Name("BM_IdentityTransform10MBOnce")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MuenchianGrouping20000Items)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace wendrel
