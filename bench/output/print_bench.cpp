// The print filter's work at 96 dpi. Line breaking: 500 paragraphs broken into 600 px lines of Liberation
// Sans 10pt by our measure and breaker, beside Pango's layout of the same text at the same width in the same
// run. Pango is set to break at the widths ours sums (no kerning, no ligatures, unrounded glyph positions);
// OurLines and PangoLines count the lines, differing_paragraphs the paragraphs whose counts differ. Pango's
// layout still shapes every paragraph and finds its breaks by the Unicode rules, where ours adds up the cached
// advances of words split at blanks: ratio_to_pango_layout is our time over the whole of that layout's (below
// 1: faster), not over a breaker alone. Then a whole run of a 200-page XSL-FO document (layout
// and every page painted), and one switch of the A4 page shown.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>
#include <vector>

#include "output/filter_print.h"
#include "output/flow_words_detail.h"
#include "output/printer_info.h"
#include "output/register.h"
#include "output/text_measure_detail.h"
#include "xml/utf8_text.h"

namespace wendrel::output {
namespace {

constexpr int kLineWidth = 600;

std::vector<std::string> Paragraphs() {
  static const std::vector<std::string> paragraphs = [] {
    const char* vocabulary[] = {"news",    "feed",      "reader",    "headline", "the",          "of",
                                "article", "published", "yesterday", "a",        "subscription", "weather",
                                "market",  "update",    "and",       "report"};
    std::vector<std::string> out;
    unsigned seed = 7;
    for (int p = 0; p < 500; ++p) {
      std::string text;
      for (int w = 0; w < 80; ++w) {
        seed = seed * 1103515245 + 12345;
        text += (w ? " " : "") + std::string(vocabulary[(seed >> 16) % 16]);
      }
      out.push_back(std::move(text));
    }
    return out;
  }();
  return paragraphs;
}

std::size_t OurLines(TXpTextMeasure& measure, const std::string& paragraph, std::vector<double>& widths) {
  const double blank = measure.TextWidth(" ");
  bool space = false;
  widths.clear();
  for (const auto& word : SplitWords(paragraph, space)) widths.push_back(measure.TextWidth(word.Text));
  return BreakLines(widths, blank, kLineWidth, kLineWidth).size();
}

std::size_t PangoLines(PangoLayout* layout, const std::string& paragraph) {
  pango_layout_set_text(layout, paragraph.c_str(), static_cast<int>(paragraph.size()));
  return static_cast<std::size_t>(pango_layout_get_line_count(layout));
}

void BM_LineBreakingBesidePango(benchmark::State& state) {
  TXpTextMeasure measure(96);
  measure.SetFont({"Arial", 10, false, false});
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 96);
  PangoContext* context = pango_font_map_create_context(fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoLayout* layout = pango_layout_new(context);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0, liga 0"));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, kLineWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);

  double ours = 0, theirs = 0;
  std::size_t ourLines = 0, pangoLines = 0;
  std::vector<double> widths;
  for (auto _ : state) {
    ourLines = pangoLines = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& paragraph : Paragraphs()) ourLines += OurLines(measure, paragraph, widths);
    auto middle = std::chrono::steady_clock::now();
    for (const auto& paragraph : Paragraphs()) pangoLines += PangoLines(layout, paragraph);
    auto end = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(middle - start).count();
    theirs += std::chrono::duration<double>(end - middle).count();
    benchmark::DoNotOptimize(ourLines + pangoLines);
  }
  std::size_t differing = 0;
  for (const auto& paragraph : Paragraphs())
    if (OurLines(measure, paragraph, widths) != PangoLines(layout, paragraph)) ++differing;
  state.counters["ratio_to_pango_layout"] = theirs > 0 ? ours / theirs : 0;
  state.counters["OurLines"] = static_cast<double>(ourLines);
  state.counters["PangoLines"] = static_cast<double>(pangoLines);
  state.counters["differing_paragraphs"] = static_cast<double>(differing);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_font_options_destroy(options);
  g_object_unref(context);
  g_object_unref(fontMap);
}
BENCHMARK(BM_LineBreakingBesidePango)->Unit(benchmark::kMillisecond);

std::u16string FoDocument(int paragraphs) {
  std::string document =
      "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
      "<fo:simple-page-master master-name='A4' page-width='210mm' page-height='297mm' margin-top='20mm' "
      "margin-bottom='20mm' margin-left='20mm' margin-right='20mm'><fo:region-body/></fo:simple-page-master>"
      "</fo:layout-master-set><fo:page-sequence master-name='A4'><fo:flow flow-name='xsl-region-body'>";
  for (int i = 0; i < paragraphs; ++i)
    document += "<fo:block space-after='4pt'>" + Paragraphs()[static_cast<std::size_t>(i % 500)] + "</fo:block>";
  document += "</fo:flow></fo:page-sequence></fo:root>";
  return u"\uFEFF" + xml::XpFromUtf8(document);
}

void BM_Layout200PagesAndPaintEvery(benchmark::State& state) {
  XpRegisterOutput();
  const std::u16string document = FoDocument(2020);
  int pages = 0;
  for (auto _ : state) {
    TXpFilterPrint filter;
    filter.ReadPaper = [] { return PaperOf("iso_a4_210x297mm", 0, 0, ""); };
    filter.RenderMemory(document.data(), document.size() * sizeof(char16_t));
    for (int page = 1; page <= filter.PageCount(); ++page) filter.RenderPage(page);
    pages = filter.PageCount();
  }
  state.counters["Pages"] = pages;
}
BENCHMARK(BM_Layout200PagesAndPaintEvery)->Unit(benchmark::kMillisecond);

void BM_A4PageSwitch(benchmark::State& state) {
  XpRegisterOutput();
  const std::u16string document = FoDocument(100);
  TXpFilterPrint filter;
  filter.ReadPaper = [] { return PaperOf("iso_a4_210x297mm", 0, 0, ""); };
  filter.RenderMemory(document.data(), document.size() * sizeof(char16_t));
  int page = 1;
  for (auto _ : state) {
    page = page % filter.PageCount() + 1;
    filter.SetPageCurrent(page);
  }
}
BENCHMARK(BM_A4PageSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::output
