// The RTF method over a 1,000-item article file: the transformation with its layout pass, GetRTFText and
// SaveToStream. No RTF writer is at hand to compare with, so the counters give what the budgets are about:
// Ratio is the time over the same transformation's XML output in the same run (budget: 3), PeakOverSize the
// heap's high-water mark during one run over the document size (budget: 8), and the time itself (budget:
// 300 ms).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "output/filter_rtf_detail.h"
#include "output/register.h"
#include "xml/obj_model.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

// Heap bytes in use and their high-water mark, counted by the global allocation functions below.
std::atomic<std::size_t> gHeapInUse{0};
std::atomic<std::size_t> gHeapPeak{0};

void* CountedAllocation(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  const std::size_t inUse = gHeapInUse += malloc_usable_size(block);
  std::size_t peak = gHeapPeak.load();
  while (inUse > peak && !gHeapPeak.compare_exchange_weak(peak, inUse)) {}
  return block;
}

void CountedRelease(void* block) noexcept {
  if (!block) return;
  gHeapInUse -= malloc_usable_size(block);
  std::free(block);
}

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* block) noexcept { CountedRelease(block); }
void operator delete[](void* block) noexcept { CountedRelease(block); }
void operator delete(void* block, std::size_t) noexcept { CountedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedRelease(block); }

namespace wendrel {
namespace {

std::u16string ArticleFile() {
  std::string source = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench</title>";
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    source += "<item><title><![CDATA[Headline " + n + " {with braces} and caf\xC3\xA9]]></title><description>Story " +
              n + " in some detail, as stories are told.</description><link>http://x/" + n +
              "</link><pubDate>12/12/2026 10:00:00</pubDate></item>";
  }
  return u"\uFEFF" + xml::XpFromUtf8(source + "</channel></rss>");
}

// A page per sequence with a header, each item a bold title block and a description block.
constexpr char16_t kStyle[] =
    u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
    u"xmlns:fo='http://www.w3.org/1999/XSL/Format'><xsl:template match='/'><fo:root><fo:layout-master-set>"
    u"<fo:simple-page-master master-name='m' page-width='8.5in' page-height='11in' margin-top='0.5in' "
    u"margin-bottom='0.5in' margin-left='0.75in' margin-right='0.75in'><fo:region-body/>"
    u"<fo:region-before extent='0.5in'/></fo:simple-page-master></fo:layout-master-set>"
    u"<fo:page-sequence master-name='m'><fo:static-content flow-name='xsl-region-before'><fo:block>"
    u"<xsl:value-of select='rss/channel/title'/> <fo:page-number/></fo:block></fo:static-content>"
    u"<fo:flow flow-name='xsl-region-body'><xsl:for-each select='rss/channel/item'>"
    u"<fo:block font-weight='bold' space-before='6pt'><xsl:value-of select='title'/></fo:block>"
    u"<fo:block><xsl:value-of select='description'/> <xsl:value-of select='link'/></fo:block>"
    u"</xsl:for-each></fo:flow></fo:page-sequence></fo:root></xsl:template></xsl:stylesheet>";

struct Run {
  xml::TXpObjModel Source;
  xslt::TXpXSLProcessor Processor;
  Run() {
    output::XpRegisterOutput();
    Source.NormalizeData = false;
    const std::u16string text = ArticleFile();
    Source.LoadMemory(text.data(), text.size() * sizeof(char16_t));
    Processor.XmlObjModel = &Source;
    Processor.SetStyleText(kStyle);
  }
};

double XmlSeconds(Run& run) {
  const auto start = std::chrono::steady_clock::now();
  xslt::TXpFilterXML filter;
  run.Processor.SetFilter(&filter);
  run.Processor.ApplyStyle();
  xml::TMemoryStream out;
  filter.SaveToStream(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RtfArticleFile1000Items(benchmark::State& state) {
  Run run;
  double rtfSeconds = 0;
  double xmlSeconds = 0;
  std::int64_t size = 0;
  std::size_t peakGrowth = 0;
  for (auto _ : state) {
    const std::size_t before = gHeapInUse.load();
    gHeapPeak = before;
    const auto start = std::chrono::steady_clock::now();
    output::TXpFilterRTF filter;
    run.Processor.SetFilter(&filter);
    if (!run.Processor.ApplyStyle()) state.SkipWithError("transformation failed");
    {
      const std::u16string text = filter.GetRTFText();
      benchmark::DoNotOptimize(text.data());
    }
    xml::TMemoryStream out;
    filter.SaveToStream(out);
    size = out.Size();
    peakGrowth = std::max(peakGrowth, gHeapPeak.load() - before);
    rtfSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    run.Processor.SetFilter(nullptr);
    xmlSeconds += XmlSeconds(run);
    run.Processor.SetFilter(nullptr);
    state.ResumeTiming();
  }
  state.counters["Ratio"] = xmlSeconds > 0 ? rtfSeconds / xmlSeconds : 0;
  state.counters["RtfBytes"] = static_cast<double>(size);
  // Everything the run holds at its peak: result tree, pages, the document text and the saved bytes.
  state.counters["PeakOverSize"] = size > 0 ? static_cast<double>(peakGrowth) / static_cast<double>(size) : 0;
}

BENCHMARK(BM_RtfArticleFile1000Items)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel
