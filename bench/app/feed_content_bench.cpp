// Feed content made safe: decoding, normalising and storing a 1,000-item feed with HTML descriptions with and
// without the sanitising step, and declared in a single-byte encoding; the sanitiser on its own beside the XML
// parse of the same feed (ours and libxml2's) and beside gumbo's bare parse of the same descriptions, which it
// builds on.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/feed/feed_encoding.h"
#include "app/feed/html_sanitiser.h"
#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/article_sanitiser.h"
#include "app/store/feed_pipeline.h"
#include "tests/support/whole_document_route.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

constexpr int kItems = 1000;
constexpr std::string_view kFeedAddress = "https://news.example/feeds/all.xml";

// The HTML of a typical blog summary, relative links, a handler and a script included.
std::string Description(int i) {
  const std::string n = std::to_string(i);
  return "<p class=\"lead\">The <b>first</b> paragraph of story " + n +
         " with <a href=\"/tag/news\" onclick=\"track()\">a tag</a> and <em>some</em> emphasis.</p><p><img "
         "src=\"/img/" +
         n +
         ".jpg\" alt=\"picture\" width=\"300\"> A second paragraph, long enough to look like a "
         "real summary &amp; more.</p><ul><li>one</li><li>two</li></ul><script>analytics(" +
         n + ")</script>";
}

std::string FeedWithHtmlDescriptions() {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Big &amp; busy</title>"
      "<link>https://news.example/</link>";
  for (int i = 0; i < kItems; ++i) {
    const std::string n = std::to_string(i);
    feed += "<item><title>Story " + n + ": Q&amp;A &#8220;quoted&#8221;</title><link>/2026/12/story-" + n +
            "</link><pubDate>Sat, 12 Dec 2026 10:00:00 GMT</pubDate><description><![CDATA[" + Description(i) +
            "]]></description></item>";
  }
  return feed + "</channel></rss>";
}

struct Fixture {
  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("wendrel-content-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  // The received feed decoded and normalised.
  std::string NormalisedText(const std::string& received) const {
    FeedNormaliser normaliser(dates, {0, {}, std::string(kFeedAddress)});
    return normaliser.NormaliseFeedText(TrimDoubleSpace(DecodeFeedBody(received).text)).text();
  }
  std::string NormalisedText() const { return NormalisedText(feed); }

  // Stores the received feed through the feed pipeline into the named file; its item count.
  int Store(const std::string& received, const std::string& name) const {
    FeedBodyTarget target{
        folder / name, {false, std::nullopt}, {0, {}, std::string(kFeedAddress)}, false, std::nullopt};
    return StoreFeedBody(DecodeFeedBody(received), std::move(target), dates, RealDisk()).stored.itemCount;
  }

  SystemClock clock;
  FixedTimeZone zone{std::chrono::hours{1}};
  FeedDates dates{clock, zone};
  std::string feed = FeedWithHtmlDescriptions();
  // The same feed declared in a single-byte encoding: every byte goes through the converter.
  std::string legacyFeed =
      std::string(R"(<?xml version="1.0" encoding="windows-1251"?>)") + feed.substr(feed.find("?>") + 2);
  std::filesystem::path folder;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The store path as it was before sanitising, whole: normalise, parse, normalising sheet, parse the article
// document and write the file.
void NormaliseAndStoreWithoutSanitising(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    const std::string document = *testsupport::NewArticleDocument(f.NormalisedText(), testsupport::NormaliseBySheet);
    xml::TXpObjModel model;
    model.LoadMemory(document.data(), document.size());
    ReplaceFile(f.folder / "unsanitised.xml", ArticleFileText(*model.GetDocumentElement()));
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(NormaliseAndStoreWithoutSanitising)->Unit(benchmark::kMillisecond);

// The store path as it is (the feed pipeline, StoreFeedBody): decode, normalise, and a part at a time parse,
// normalising sheet, sanitise every title and description and write the file.
void NormaliseAndStore(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(f.Store(f.feed, "sanitised.xml"));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(NormaliseAndStore)->Unit(benchmark::kMillisecond);

// The store path of the same feed declared in windows-1251.
void NormaliseAndStoreLegacyEncoding(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(f.Store(f.legacyFeed, "legacy.xml"));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(NormaliseAndStoreLegacyEncoding)->Unit(benchmark::kMillisecond);

// The sanitiser alone over the article document of the feed.
void SanitiseArticleDocumentOfFeed(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string document = *testsupport::NewArticleDocument(f.NormalisedText(), testsupport::NormaliseBySheet);
  for (auto _ : state) {
    state.PauseTiming();
    xml::TXpObjModel model;
    model.LoadMemory(document.data(), document.size());
    state.ResumeTiming();
    SanitiseArticleDocument(model.Document());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SanitiseArticleDocumentOfFeed)->Unit(benchmark::kMillisecond);

// The XML parse of the same feed's normalised text, by our parser and by libxml2.
void XmlParseOfFeed(benchmark::State& state) {
  const std::string text = Shared().NormalisedText();
  for (auto _ : state) {
    xml::TXpObjModel model;
    model.SetLoadExternalEntities(false);
    benchmark::DoNotOptimize(model.LoadMemory(text.data(), text.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(XmlParseOfFeed)->Unit(benchmark::kMillisecond);

void LibXml2ParseOfFeed(benchmark::State& state) {
  const std::string text = Shared().NormalisedText();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "feed.xml", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(LibXml2ParseOfFeed)->Unit(benchmark::kMillisecond);

// The descriptions alone: sanitised, and parsed by gumbo without anything else.
void SanitiseDescriptions(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(SanitiseHtml(Description(i), "https://news.example/a"));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SanitiseDescriptions)->Unit(benchmark::kMillisecond);

void GumboParseOfDescriptions(benchmark::State& state) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.max_errors = 0;
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      const std::string html = Description(i);
      GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
      benchmark::DoNotOptimize(output);
      gumbo_destroy_output(&options, output);
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(GumboParseOfDescriptions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
