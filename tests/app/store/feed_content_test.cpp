/*
 * Checks what the feed store keeps of titles, links and descriptions, and what the headline sheet
 * renders from the stored file. The fixture's Store decodes a body and names the article file, the
 * archive flag and the feed's address in a FeedBodyTarget. It runs StoreFeedBody with fixed dates
 * and the real disk, and returns the stored articles, or none on any fault. HeadlinePage and
 * FirstHeadline read the file that Store last wrote, so each test stores before it reads the page.
 * Every Store writes the same feed.xml in the test's temporary folder; with archive set, the items
 * already there are kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/feed/feed_encoding.h"
#include "app/feed/html_sanitiser.h"
#include "app/feed/normalise.h"
#include "app/feed/style_sheets.h"
#include "app/feed/web_address.h"
#include "app/store/article_store.h"
#include "app/store/feed_pipeline.h"
#include "app/store/file_replace.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_data.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

using testing::FixedClock;
using testsupport::TempFolder;

// Feed bytes through the whole store path: normalised, parsed, passed through the normalising sheet and
// stored as the feed's article file, which the headline sheet then renders.
class FeedContentTest : public ::testing::Test {
 protected:
  // Stores the body as the feed fetched from feedAddress; none when the pipeline refuses it.
  std::optional<StoredArticles> Store(std::string_view body, std::string_view feedAddress = kFeedAddress,
                                      bool archive = false) {
    // Built positionally: the article file, then the archive flag, then a group holding an
    // extension list of ".mp3" and the feed's address, against which the feed's relative links are
    // resolved.
    FeedBodyTarget target{
        articleFile_, {archive, std::nullopt}, {0, {".mp3"}, std::string(feedAddress)}, false, std::nullopt};
    // dates_ fixes the present, so ages and expiry never follow the real clock.
    StoredFeedBody stored = StoreFeedBody(DecodeFeedBody(std::string(body)), std::move(target), dates_, RealDisk());
    // Any fault gives no value, so callers assert on the optional before they read its items.
    if (stored.fault != FeedBodyFault::None) return std::nullopt;
    return stored.stored;
  }

  // The headline page of the stored article file.
  std::string HeadlinePage() const {
    xml::TXpObjModel model;
    const std::string text = ReadFileBytes(articleFile_);
    EXPECT_TRUE(model.LoadMemory(text.data(), text.size()));
    // Converted to UTF-8 so tests can compare the page with plain strings.
    return xml::XpToUtf8(TransformWithSheet(model, HeadlineSheet()));
  }

  // What the page writes into the first item's headline, which stands isolated in its cell.
  std::string FirstHeadline() const {
    const std::string page = HeadlinePage();
    // The headline is the text of the first <bdi> after the first top-aligned, half-width cell;
    // the +5 skips the "<bdi>" tag itself.
    const std::size_t cell = page.find("<td valign=\"top\" width=\"50%\">");
    const std::size_t start = page.find("<bdi>", cell) + 5;
    return page.substr(start, page.find("</bdi>", start) - start);
  }

  static constexpr std::string_view kFeedAddress = "https://moved.example/news/feed.xml";
  // The clock reads 11:00 in a zone one hour east of UTC.
  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(1)};
  FeedDates dates_{clock_, zone_};
  TempFolder folder_;
  // Declared after folder_ because members are built in declaration order and this path is made
  // from the folder.
  std::filesystem::path articleFile_ = folder_ / "feed.xml";
};

// The title is written into the XML exactly as given, so callers pass it already escaped.
std::string RssItem(std::string_view title) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>C</title><item><title>" +
         std::string(title) + "</title><link>http://x.example/1</link></item></channel></rss>";
}

// The argument goes inside <entry> as it stands, so callers pass a whole <title> element, with any
// type attribute it needs.
std::string AtomEntry(std::string_view title) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>C</title>"
         "<entry>" +
         std::string(title) + "<link href=\"http://x.example/1\"/></entry></feed>";
}

TEST_F(FeedContentTest, TitlesAreStoredAndShownAsThePublisherWroteThem) {
  struct Case {
    std::string feed;
    const char* stored;
    const char* shown;  // the headline cell of the page, as the HTML the browser reads
  };
  // "stored" is the item's title text; "shown" is that title as the page's HTML, where non-ASCII
  // characters turn into numeric references and a "<" before a letter stays escaped. An Atom title
  // with no type keeps "<b>" as text, even in CDATA. In RSS the tags go and their text stays,
  // while a script element goes with its text. A bare "&" as in "AT&T" still stores, and
  // "&hellip;" or "&#0;" left after one decoding stay as written.
  const Case cases[] = {
      {AtomEntry("<title>Q&amp;A: &#8220;quoted&#8221; &amp; done</title>"), "Q&A: \u201Cquoted\u201D & done",
       "Q&A: &#8220;quoted&#8221; & done"},
      {AtomEntry("<title type=\"html\">History of the &lt;blink&gt; tag</title>"), "History of the  tag",
       "History of the tag"},
      {AtomEntry("<title type=\"text\">caf&eacute; &#233; &#xE9; &amp;</title>"), "caf\u00E9 \u00E9 \u00E9 &",
       "caf&#233; &#233; &#233; &"},
      {AtomEntry("<title><![CDATA[Fish & Chips <b>today</b>]]></title>"), "Fish & Chips &lt;b>today&lt;/b>",
       "Fish & Chips &lt;b>today&lt;/b>"},
      {RssItem("Q&amp;A: &#8220;quoted&#8221; &amp; done"), "Q&A: \u201Cquoted\u201D & done",
       "Q&A: &#8220;quoted&#8221; & done"},
      {RssItem("AT&T &amp; Sons & Co"), "AT&T & Sons & Co", "AT&T & Sons & Co"},
      {RssItem("<![CDATA[R&D: <i>new</i> & improved]]>"), "R&D: new & improved", "R&D: new & improved"},
      {RssItem("AT&amp;amp;T"), "AT&amp;T", "AT&amp;T"},
      {RssItem("&lt;script&gt;alert(1)&lt;/script&gt;Hi &lt;3"), "Hi <3", "Hi <3"},
      {RssItem("1 &lt; 2 &hellip; &#0; ok"), "1 < 2 &hellip; &#0; ok", "1 < 2 &hellip; &#0; ok"},
  };
  // Each case stores into the same file before it reads the page, so FirstHeadline reads that
  // case's own item.
  for (const Case& c : cases) {
    const std::optional<StoredArticles> stored = Store(c.feed);
    ASSERT_TRUE(stored) << c.feed;
    ASSERT_EQ(stored->items.size(), 1u) << c.feed;
    EXPECT_EQ(stored->items[0].title, c.stored) << c.feed;
    EXPECT_EQ(FirstHeadline(), c.shown) << c.feed;
  }
}

// A post without a title links to itself on the page by the text it shows, read back as that same text.
TEST_F(FeedContentTest, UntitledItemsLinkOnThePageByTheirText) {
  // The description is escaped twice: after the XML decoding it is HTML whose text reads "1 < 2 &
  // bold <i> stays". The title drops the <b> tags, keeps the literal "<i>" and writes its "<" as
  // "&lt;", while "1 < 2" needs no such escape.
  const std::optional<StoredArticles> stored = Store(
      "<rss version=\"2.0\"><channel><title>C</title><item><link>http://x.example/1</link><description>"
      "&lt;p&gt;1 &amp;lt; 2 &amp;amp; &lt;b&gt;bold&lt;/b&gt; &amp;lt;i&amp;gt; stays&lt;/p&gt;"
      "</description></item></channel></rss>");
  ASSERT_TRUE(stored && stored->items.size() == 1);
  EXPECT_EQ(stored->items[0].title, "1 < 2 & bold &lt;i> stays");
  EXPECT_EQ(FirstHeadline(), "1 < 2 & bold &lt;i> stays");
  std::string page = HeadlinePage();
  // Line breaks are dropped so that the anchor and the start of its title can be found as one
  // string.
  std::erase_if(page, [](char c) { return c == '\r' || c == '\n'; });
  EXPECT_NE(page.find("<a href=\"http://x.example/1\"><strong><bdi>1 < 2"), std::string::npos) << page;
}

TEST_F(FeedContentTest, StoredLinksAreAbsoluteWebAddresses) {
  struct Case {
    const char* feedAddress;  // after redirects
    const char* item;
    const char* link;
  };
  // The query's "&amp;" decodes to "&"; "//cdn.example/p" takes the feed's "http:"; xml:base wins
  // over the feed's address. Script and file addresses store as empty, as does a relative one with
  // no feed address to resolve against. An item with no link at all stores "#".
  const Case cases[] = {
      {"https://moved.example/news/feed.xml", "<link>/2026/12/post</link>", "https://moved.example/2026/12/post"},
      {"https://moved.example/news/feed.xml", "<link>post.html?a=1&amp;b=2</link>",
       "https://moved.example/news/post.html?a=1&b=2"},
      {"http://final.example/rss", "<link>//cdn.example/p</link>", "http://cdn.example/p"},
      {"http://final.example/rss", "<link xml:base=\"http://base.example/d/\">p</link>", "http://base.example/d/p"},
      {"http://final.example/rss", "<link>javascript:alert(1)</link>", ""},
      {"http://final.example/rss", "<link>file:///etc/passwd</link>", ""},
      {"", "<link>/relative/without/address</link>", ""},
      {"", "<title>no link</title>", "#"},
  };
  for (const Case& c : cases) {
    const std::optional<StoredArticles> stored =
        Store(std::string("<rss><channel><title>C</title><item>") + c.item + "</item></channel></rss>", c.feedAddress);
    ASSERT_TRUE(stored && stored->items.size() == 1) << c.item;
    EXPECT_EQ(stored->items[0].link, c.link) << c.item << " from " << c.feedAddress;
  }
}

// Active parts are the onclick attribute, the script and the iframe; the paragraph, the anchor and
// the image stay.
TEST_F(FeedContentTest, DescriptionsLoseActiveContentAndKeepTheirText) {
  const std::optional<StoredArticles> stored = Store(
      "<rss><channel><title>C</title><item><title>T</title><link>/a/post</link><description><![CDATA["
      "<p onclick=\"x()\">Read <a href=\"more.html\">more</a><script>steal()</script></p>"
      "<iframe src=\"http://evil.example/\"></iframe><img src=\"/i.png\">]]></description></item></channel></rss>");
  ASSERT_TRUE(stored && stored->items.size() == 1);
  // "more.html" becomes "/a/more.html" because relative addresses in a description resolve against
  // the item's own link "/a/post", not against the feed's "/news/" folder; "/i.png" takes the host
  // alone.
  EXPECT_EQ(stored->items[0].description,
            "<p>Read <a href=\"https://moved.example/a/more.html\">more</a></p>"
            "<img src=\"https://moved.example/i.png\">");
  // The whole page must lack both words, not only the description's cell.
  const std::string page = HeadlinePage();
  EXPECT_EQ(page.find("script"), std::string::npos) << page;
  EXPECT_EQ(page.find("iframe"), std::string::npos) << page;
}

// A file stored by an older version, with live content and script links, is made safe when its feed
// is next stored; its items stay.
TEST_F(FeedContentTest, OlderStoredFilesAreSanitisedWhenTheirFeedIsNextStored) {
  // An older file: an iso-8859-1 declaration, script addresses in the channel image and in the
  // item's link and enclosure, an escaped <b> title and an escaped script in the description, with
  // dates already in the stored form.
  folder_.Write("feed.xml",
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<rss version=\"2.0\"><channel><title>C</title>"
                "<image><url>javascript:x</url><title>C</title><link>javascript:y</link></image>"
                "<item><title>&lt;b&gt;Old&lt;/b&gt;</title><description>&lt;script&gt;x()&lt;/script&gt;kept"
                "</description><link>javascript:alert(1)</link><pubDate>03/03/2024 09:00:00</pubDate>"
                "<age>a</age><foundDate>03/03/2024 09:00:00</foundDate>"
                "<enclosure url=\"javascript:z\" type=\"audio/mpeg\" length=\"1\"/></item></channel></rss>");
  // archive keeps the file's item beside the new one. The new item comes first, so the old one is
  // items[1].
  const std::optional<StoredArticles> stored = Store(RssItem("New"), kFeedAddress, true);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->items.size(), 2u);
  EXPECT_EQ(stored->items[1].title, "Old");
  EXPECT_EQ(stored->items[1].description, "kept");
  // The script link stores as empty, as a new item's would.
  EXPECT_EQ(stored->items[1].link, "");
  const std::string file = folder_.Read("feed.xml");
  EXPECT_EQ(file.find("javascript"), std::string::npos) << file;
  // The enclosure, whose address was a script, is gone from the rewritten file, element and all.
  EXPECT_EQ(file.find("enclosure"), std::string::npos) << file;
}

// Every sample feed, well-formed or not, is stored without a crash, and nothing of any stored title or
// description would be rendered as active content.
TEST_F(FeedContentTest, EverySampleFeedIsStoredWithoutActiveContent) {
  const std::filesystem::path feeds = std::filesystem::path(WENDREL_TESTDATA) / "feeds";
  WENDREL_NEED_TEST_DATA(feeds);
  std::size_t storedFeeds = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(feeds)) {
    if (!entry.is_regular_file()) continue;
    // Each sample gets a made-up address built from its file name, so its relative links have a
    // base.
    const std::optional<StoredArticles> stored =
        Store(ReadFileBytes(entry.path()), "http://corpus.example/" + entry.path().filename().string());
    // Refused samples count only as not crashing; the checks below apply to the ones that stored.
    if (!stored) continue;
    ++storedFeeds;
    for (const TickerArticle& item : stored->items) {
      // A stored title is already in plain form, so PlainTitle leaves it as it is.
      EXPECT_EQ(PlainTitle(item.title), item.title) << entry.path();
      EXPECT_TRUE(HoldsOnlyAllowedMarkup(item.description)) << entry.path() << "\n" << item.description;
      // The only link forms the store writes, as StoredLinksAreAbsoluteWebAddresses shows: empty,
      // "#", or an absolute web address.
      EXPECT_TRUE(item.link.empty() || item.link == "#" || IsWebAddress(item.link)) << entry.path() << " " << item.link;
    }
  }
  // Guards against a sample set that stores almost nothing, which would let every check above pass
  // without checking anything.
  EXPECT_GT(storedFeeds, 400u);
}

}  // namespace
}  // namespace wendrel::app
