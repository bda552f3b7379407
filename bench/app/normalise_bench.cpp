// Feed normalisation throughput: one large feed, and a poll's worth of ordinary feeds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/feed/normalise.h"
#include "app/feed/text_filters.h"

namespace wendrel::app {
namespace {

// Builds an RSS 2.0 feed; the seed changes only the channel and item titles, so feeds differ. Each
// item has an escaped HTML description, a guid, an .mp3 enclosure and a pubDate whose hour is 10
// plus i % 10, so item 13 gets 13:03:07.
std::string RssFeed(int items, int seed) {
  std::string body = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     "\n<rss version=\"2.0\">\n<channel>\n<title>Feed " +
                     std::to_string(seed) +
                     "</title>\n<link>http://example.com/</link>\n"
                     "<lastBuildDate>Wed, 06 Dec 2006 10:00:00 GMT</lastBuildDate>\n";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    body += "<item>\n<title>Headline number " + n + " of feed " + std::to_string(seed) +
            "</title>\n<link>http://example.com/story/" + n +
            "</link>\n<description>&lt;p&gt;A paragraph of text about story " + n +
            ", long enough to look like a real summary of a real article.&lt;/p&gt;</description>\n"
            "<pubDate>Tue, 05 Dec 2006 " +
            std::to_string(10 + i % 10) + ":03:07 GMT</pubDate>\n<guid>http://example.com/story/" + n +
            "</guid>\n<enclosure url=\"http://example.com/audio/" + n +
            ".mp3\" length=\"1000\" type=\"audio/mpeg\"/>\n</item>\n";
  }
  return body + "</channel>\n</rss>\n";
}

// Each entry's updated time writes 1 followed by i % 10 as the hour, so entry 7 gets
// 17:00:00+01:00. The title and content carry escaped markup.
std::string AtomFeed(int entries, int seed) {
  std::string body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                     "\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title type=\"text\">Feed " +
                     std::to_string(seed) + "</title>\n";
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    body += "<entry>\n<title type=\"html\">Entry " + n + " &amp; more</title>\n<link href=\"http://example.org/" + n +
            "\"/>\n<id>urn:x:" + n + "</id>\n<updated>2006-12-05T1" + std::to_string(i % 10) +
            ":00:00+01:00</updated>\n<content type=\"html\">&lt;p&gt;Body of entry " + n +
            ".&lt;/p&gt;</content>\n</entry>\n";
  }
  return body + "</feed>\n";
}

// These are built once and shared by every iteration. The fixed one-hour zone keeps date handling
// the same from run to run. kDates is built from kClock and kZone, which are declared above it in
// this file and so are initialised first.
const SystemClock kClock;
const FixedTimeZone kZone(std::chrono::hours{1});
const FeedDates kDates(kClock, kZone);

void NormaliseOneFeedOf1000Items(benchmark::State& state) {
  const std::string body = RssFeed(1000, 0);
  for (auto _ : state) {
    // The normaliser is constructed inside the timed loop, so its construction cost is measured
    // and each iteration starts with a new one.
    FeedNormaliser normaliser(kDates, {0, {".mp3"}, "http://feeds.example/news/feed.xml"});
    // TrimDoubleSpace runs inside the timing as well, so its cost is added to the normalisation
    // time.
    benchmark::DoNotOptimize(normaliser.NormaliseFeedText(TrimDoubleSpace(body)));
  }
  // Rates are reported per item (1,000 per iteration) and per byte of the generated feed.
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(NormaliseOneFeedOf1000Items)->Unit(benchmark::kMillisecond);

// A poll of 100 feeds of 50 items each, one in four of them Atom.
void Normalise100FeedsOf50Items(benchmark::State& state) {
  // All 100 bodies are generated before timing starts. Feeds 3, 7, 11 and so on (feed % 4 == 3)
  // are Atom, 25 in all; the other 75 are RSS.
  std::vector<std::string> bodies;
  std::int64_t bytes = 0;
  for (int feed = 0; feed < 100; ++feed) {
    bodies.push_back(feed % 4 == 3 ? AtomFeed(50, feed) : RssFeed(50, feed));
    bytes += static_cast<std::int64_t>(bodies.back().size());
  }
  for (auto _ : state) {
    for (const std::string& body : bodies) {
      FeedNormaliser normaliser(kDates, {0, {".mp3"}, "http://feeds.example/news/feed.xml"});
      benchmark::DoNotOptimize(normaliser.NormaliseFeedText(TrimDoubleSpace(body)));
    }
  }
  // 100 feeds of 50 items give 5,000 items per iteration. The byte count is the summed size of all
  // 100 bodies.
  state.SetItemsProcessed(state.iterations() * 100 * 50);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(Normalise100FeedsOf50Items)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
