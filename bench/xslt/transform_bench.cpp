// Transformations beside xsltproc on the same inputs in the same run: the headline sheet over a 1,000-item
// article file, an identity transform of a 10 MB document, and Muenchian grouping (xsl:key + generate-id)
// over 20,000 items. Each of our runs loads the source and the style sheet, transforms and writes the result
// text, as an xsltproc process does; the Ratio counter is our time over xsltproc's (below 1: faster).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/feed/style_sheets.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace wendrel {
namespace {

namespace fs = std::filesystem;

struct Workload {
  fs::path Style;
  fs::path Source;
};

fs::path WorkFolder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("wendrel-xslt-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return folder;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const Workload& Headlines() {
  static const Workload workload = [] {
    std::string source = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench</title>"
                         "<image><url>http://x/i.gif</url><title>Logo</title><link>http://x/</link></image>";
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      source += "<item><title>Headline " + n + "</title><description>Story " + n +
                " in some detail, as stories are told.</description><link>http://x/" + n +
                "</link><pubDate>12/12/2026 10:00:00</pubDate><age> (2 hours)</age><foundDate>12/12/2026 10:00:00"
                "</foundDate></item>";
    }
    source += "</channel></rss>";
    Workload w{WorkFolder() / "headlines.xsl", WorkFolder() / "articles.xml"};
    WriteFile(w.Style, app::StyleSheetText(app::HeadlineSheet()));
    WriteFile(w.Source, source);
    return w;
  }();
  return workload;
}

const Workload& Identity() {
  static const Workload workload = [] {
    std::string source = "<?xml version=\"1.0\"?><data>";
    for (int i = 0; source.size() < (10u << 20); ++i) {
      const std::string n = std::to_string(i);
      source += "<record id=\"" + n + "\" kind=\"k" + std::to_string(i % 7) + "\"><name>Name " + n +
                "</name><value>" + std::to_string(i * 37 % 1000) + "</value><!-- note --></record>\n";
    }
    source += "</data>";
    Workload w{WorkFolder() / "identity.xsl", WorkFolder() / "data.xml"};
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
    Workload w{WorkFolder() / "grouping.xsl", WorkFolder() / "items.xml"};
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

std::size_t Transform(const Workload& w) {
  xml::TXpObjModel source;
  source.NormalizeData = false;
  source.LoadDataSource(xml::XpFromUtf8(w.Source.string()));
  xslt::TXpFilterXML filter;
  xslt::TXpXSLProcessor processor;
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
  processor.SetStyleURL(xml::XpFromUtf8(w.Style.string()));
  if (!processor.ApplyStyle()) return 0;
  return filter.GetResultText().size();
}

double XsltprocSeconds(const Workload& w) {
  const std::string command =
      "xsltproc -o /dev/null '" + w.Style.string() + "' '" + w.Source.string() + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunOurs(benchmark::State& state, const Workload& w) {
  double ours = 0;
  std::size_t produced = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    produced = Transform(w);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (produced == 0) state.SkipWithError("the transformation failed");
  double theirs = 0;
  constexpr int kRuns = 3;
  for (int i = 0; i < kRuns; ++i) theirs += XsltprocSeconds(w);
  state.counters["Ratio"] = theirs > 0 ? (ours / static_cast<double>(state.iterations())) / (theirs / kRuns) : 0;
  state.counters["xsltproc_ms"] = theirs * 1000 / kRuns;
}

void BM_HeadlineSheet1000Items(benchmark::State& state) { RunOurs(state, Headlines()); }
void BM_IdentityTransform10MB(benchmark::State& state) { RunOurs(state, Identity()); }
void BM_MuenchianGrouping20000Items(benchmark::State& state) { RunOurs(state, Grouping()); }

BENCHMARK(BM_HeadlineSheet1000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentityTransform10MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MuenchianGrouping20000Items)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace wendrel
