/*
 * Times libxslt beside our own work on the same sheet and source. RunLibxslt parses both files and
 * applies the sheet. It saves the result to a string or to a file, then frees what it made. It
 * returns the saved length and whether the result is an HTML document. RunBesideLibxslt counts the
 * given work in the benchmark's timing and runs libxslt with timing paused. It reports our time
 * over libxslt's and libxslt's mean milliseconds per iteration.
 */
#include "bench/support/libxslt_comparison.h"

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <chrono>

namespace wendrel::bench {

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

LibxsltResult RunLibxslt(const std::filesystem::path& sheet, const std::filesystem::path& source,
                         const LibxsltOutput& output) {
  xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheet.c_str()));
  // Unless indent is asked for, the sheet's indentation is turned off.
  if (style && !output.indent) style->indent = 0;
  xmlDocPtr document = xmlReadFile(source.c_str(), nullptr, XSLT_PARSE_OPTIONS);
  xmlDocPtr result = style && document ? xsltApplyStylesheet(style, document, nullptr) : nullptr;
  LibxsltResult run;
  int length = 0;
  if (result && output.file.empty()) {
    xmlChar* text = nullptr;
    // A failed save gives length 0, which RunBesideLibxslt reports as a libxslt failure.
    if (xsltSaveResultToString(&text, &length, result, style) != 0) length = 0;
    xmlFree(text);
  } else if (result) {
    length = xsltSaveResultToFilename(output.file.c_str(), result, style, 0);
  }
  if (result) {
    run.html = result->type == XML_HTML_DOCUMENT_NODE;
    xmlFreeDoc(result);
  }
  if (document) xmlFreeDoc(document);
  if (style) xsltFreeStylesheet(style);
  run.length = length > 0 ? static_cast<std::size_t>(length) : 0;
  return run;
}

std::size_t RunBesideLibxslt(benchmark::State& state, const std::function<std::size_t()>& work,
                             const std::filesystem::path& sheet, const std::filesystem::path& source,
                             const char* failure, const std::filesystem::path& output) {
  double ours = 0;
  double theirs = 0;
  std::size_t produced = 0;
  std::size_t peerProduced = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    produced = work();
    ours += SecondsSince(start);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    peerProduced = RunLibxslt(sheet, source, {output}).length;
    theirs += SecondsSince(start);
    state.ResumeTiming();
  }
  // Only the last iteration's sizes are checked.
  if (produced == 0) state.SkipWithError(failure);
  if (peerProduced == 0) state.SkipWithError("libxslt failed");
  const auto runs = static_cast<double>(state.iterations());
  state.counters["Ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["libxslt_ms"] = theirs * 1000 / runs;
  return produced;
}

}  // namespace wendrel::bench
