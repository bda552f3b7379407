/*
 * Checks FeedNormaliser, which rewrites RSS 0.91, 1.0 and 2.0 and Atom bodies into one RSS-shaped
 * text made of entries. The text opens with an XML declaration, then channel data, then one entry
 * per item with its children split by CR, then closing channel and rss entries. A fixture fixes
 * the clock and time zone so that dates, ages and found dates come out the same on every run. It
 * builds a fresh normaliser per call from a stale limit, the accepted enclosure extensions and the
 * feed's own address. Golden files cover whole sample feeds; the other tests pin down dates,
 * links, enclosures, CDATA, ampersands, preformatted space, KeepPreformattedSpace and
 * CaptureItems.
 */
#include "app/feed/normalise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/feed/feed_body_text.h"
#include "app/feed/text_filters.h"
#include "tests/app/feed/test_clock.h"

namespace wendrel::app {
namespace {

using namespace std::chrono;

// Binary mode keeps CR bytes intact for the golden comparison. A file that cannot be opened reads
// as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The normalised text with its line breaks (CR LF between entries, CR between item children)
// written as plain newlines, so that a golden file reads like the text.
std::string Readable(const std::string& text) {
  std::string readable;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // A CR LF pair becomes one newline and a lone CR becomes another. The golden text then shows
      // one line per entry and one per item child.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      readable += '\n';
    } else {
      readable += text[i];
    }
  }
  return readable;
}

// Normalises on a machine one hour ahead of UTC whose clock reads 6 December 2006, 12:00 UTC.
class NormaliseTest : public ::testing::Test {
 protected:
  // A stale limit of 0 keeps every item, as the stale-limit test shows. The body goes through
  // TrimDoubleSpace first. The address given is the base for relative links, such as a bare guid
  // path.
  NormalisedFeed Normalise(std::string_view body, int staleLimitHours = 0) {
    FeedNormaliser normaliser(dates_,
                              {staleLimitHours, {".mp3", ".mpg", ".pdf"}, "http://feeds.example/news/feed.xml"});
    return normaliser.NormaliseFeedText(TrimDoubleSpace(body));
  }
  std::string Text(std::string_view body, int staleLimitHours = 0) { return Normalise(body, staleLimitHours).text(); }

  // 12:00 UTC in a zone one hour ahead is 13:00 local, the found date every item shows.
  testing::FixedClock clock_{{2006, 12, 6, 12, 0, 0}};
  FixedTimeZone zone_{hours{1}};
  FeedDates dates_{clock_, zone_};
};

// Each sample feed normalises to the text in its golden file. WENDREL_UPDATE_GOLDEN=1 rewrites them.
TEST_F(NormaliseTest, SampleFeedsOfEveryKindMatchTheirGoldenText) {
  const char* samples[] = {"rss091.xml", "rss10.rdf", "rss20.xml", "atom03.xml", "atom10.xml"};
  for (const char* sample : samples) {
    const std::string input = ReadFile(std::string(WENDREL_TEST_SOURCE_DIR) + "/feed/feeds/" + sample);
    ASSERT_FALSE(input.empty()) << sample;
    const std::string actual = Readable(Text(input));
    const std::string goldenPath = std::string(WENDREL_TEST_SOURCE_DIR) + "/feed/golden/" + sample + ".txt";
    // When the variable is set, the golden file is rewritten first and then read back below. The
    // comparison then passes and the new file can be inspected.
    if (std::getenv("WENDREL_UPDATE_GOLDEN") != nullptr) std::ofstream(goldenPath, std::ios::binary) << actual;
    std::istringstream actualLines(actual);
    std::istringstream goldenLines(ReadFile(goldenPath));
    std::string actualLine;
    std::string goldenLine;
    // Lines are compared one at a time so that a failure names the first line that differs. ASSERT
    // stops at that line.
    for (int line = 1; std::getline(goldenLines, goldenLine); ++line) {
      std::getline(actualLines, actualLine);
      ASSERT_EQ(actualLine, goldenLine) << sample << ", line " << line;
      // std::getline leaves the string untouched when nothing is left to read. Clearing it makes
      // an actual text that ends early show up as an empty line, not as a repeat of its last line.
      actualLine.clear();
    }
    // Any line the actual text has beyond the golden file's last line fails here.
    EXPECT_FALSE(std::getline(actualLines, actualLine)) << sample << " goes on: " << actualLine;
  }
}

TEST_F(NormaliseTest, EntriesAreLinesAndItemChildrenAreSeparatedByCR) {
  const NormalisedFeed feed = Normalise(
      "<rss><channel><title>T</title><item><title>A</title><link>http://a/</link>"
      "<pubDate>Wed, 06 Dec 2006 09:00:00 GMT</pubDate></item></channel></rss>");
  EXPECT_EQ(feed.kind, FeedKind::RSS);
  // The item, '</channel>' and '</rss>' are the last three entries, so at least three must exist.
  ASSERT_GE(feed.entries.size(), 3u);
  EXPECT_EQ(feed.entries[0], R"(<?xml version="1.0" encoding="UTF-8"?>)");
  // The 09:00 GMT pubDate is written in the local zone as 10:00, day first. An empty description
  // is still written, and the age sits in CDATA as a coloured span.
  EXPECT_EQ(feed.entries[feed.entries.size() - 3],
            "<item>\r<title>A</title>\r<description></description>\r<link>http://a/</link>\r"
            "<pubDate>06/12/2006 10:00:00</pubDate>\r"
            R"(<age><![CDATA[ <span style="font: bold 8pt; color: #008000">4 hours old </span>]]></age>)"
            "\r<foundDate>06/12/2006 13:00:00</foundDate>\r</item>");
  EXPECT_EQ(feed.entries[feed.entries.size() - 2], "</channel>");
  EXPECT_EQ(feed.entries.back(), "</rss>");
  // text() joins entries with CR LF. The channel title is followed by an image entry that points
  // at a fixed icon file.
  EXPECT_NE(feed.text().find("</title>\r\n<image>\r\n<title>T</title>\r\n<url>WendrelIcon.gif</url>"),
            std::string::npos);
}

TEST_F(NormaliseTest, ItemsBeyondTheStaleLimitAreLeftOut) {
  const std::string body =
      "<rss><channel><title>T</title>"
      "<item><title>Fresh</title><pubDate>Wed, 06 Dec 2006 10:00:00 GMT</pubDate></item>"
      "<item><title>Edge</title><pubDate>Wed, 06 Dec 2006 07:00:00 GMT</pubDate></item>"
      "<item><title>Old</title><pubDate>Wed, 06 Dec 2006 06:00:00 GMT</pubDate></item>"
      "</channel></rss>";
  // With a limit of 5 hours, Fresh and Edge stay and Old, an hour older than Edge, goes. The same
  // body with limit 0 keeps Old.
  const std::string kept = Text(body, 5);
  EXPECT_NE(kept.find("<title>Fresh</title>"), std::string::npos);
  EXPECT_NE(kept.find("<title>Edge</title>"), std::string::npos);
  EXPECT_EQ(kept.find("<title>Old</title>"), std::string::npos) << kept;
  EXPECT_NE(Text(body, 0).find("<title>Old</title>"), std::string::npos);

  const std::string atom =
      "<feed><title>A</title><entry><title>Old</title><updated>2006-12-01T00:00:00Z</updated></entry></feed>";
  // A stale Atom entry is emptied rather than removed, which leaves '<entry></entry>' in the text.
  EXPECT_NE(Text(atom, 5).find("<entry></entry>"), std::string::npos);
}

TEST_F(NormaliseTest, AtomOneDatesGiveDatesAndAgesThatSurviveInCData) {
  const std::string text = Text(
      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title>"
      "<entry><title>Updated</title><updated>2006-12-05T10:00:00Z</updated></entry>"
      "<entry><title>Published</title><published>2006-12-06T09:00:00Z</published></entry>"
      "<entry><title>Undated</title></entry></feed>");
  // When an entry has no published date, updated gives the date. An entry a day or more old gets a
  // different colour and the text 'over a day old'.
  EXPECT_NE(text.find("<title>Updated</title>\r<description></description>\r<link></link>\r"
                      "<pubDate>05/12/2006 11:00:00</pubDate>\r"
                      "<age><![CDATA[ <span style=\"font: bold 8pt; color: #800000\">over a day old </span>]]></age>"),
            std::string::npos)
      << Readable(text);
  EXPECT_NE(text.find("<pubDate>06/12/2006 10:00:00</pubDate>\r<age><![CDATA[ <span style=\"font: bold 8pt; "
                      "color: #008000\">4 hours old </span>]]></age>"),
            std::string::npos)
      << Readable(text);
  // An undated entry gets an empty pubDate and an empty age, but it still gets its found date.
  EXPECT_NE(text.find("<title>Undated</title>\r<description></description>\r<link></link>\r<pubDate></pubDate>\r"
                      "<age></age>\r<foundDate>06/12/2006 13:00:00</foundDate>"),
            std::string::npos)
      << Readable(text);
}

TEST_F(NormaliseTest, TextPlacedInCDataCannotCloseIt) {
  const std::string text = Text(
      "<rss><channel><title>T</title><item><title>X</title>"
      "<description>a <b>bold</b> ]]><script>alert(1)</script></description></item></channel></rss>");
  // The ']]>' is split: one section ends after ']]' and a new one opens before '>'. A reader joins
  // them back into the original text, and the script stays character data.
  EXPECT_NE(text.find("<description><![CDATA[a <b>bold</b> ]]]]><![CDATA[><script>alert(1)</script>]]></description>"),
            std::string::npos)
      << Readable(text);
}

TEST_F(NormaliseTest, BodyWithNulBytesIsReadToItsEnd) {
  std::string body = "<rss><channel><title>T</title>";
  // Seven bytes, three of them NUL. Building the string with a length keeps them, and the item
  // after them must still be found.
  body += std::string("\0\0junk\0", 7);
  body += "<item><title>After NUL</title></item></channel></rss>";
  const NormalisedFeed feed = Normalise(body);
  EXPECT_EQ(feed.kind, FeedKind::RSS);
  EXPECT_NE(feed.text().find("<title>After NUL</title>"), std::string::npos);

  // UTF-16 text: nothing is recognised, but the whole body is scanned and the frame still stands.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<rss><channel><title>T</title></channel></rss>")) {
    utf16 += c;
    utf16 += '\0';
  }
  const NormalisedFeed wide = Normalise(utf16);
  // When nothing is recognised the kind comes back as Atom, yet the last entry is still '</rss>'.
  EXPECT_EQ(wide.kind, FeedKind::Atom);
  EXPECT_EQ(wide.entries.back(), "</rss>");
}

TEST_F(NormaliseTest, DescriptionAndLinkRules) {
  struct Case {
    const char* item;
    const char* expected;
  };
  // With neither link nor guid the link is '#'. A guid that is no web address gives an empty link.
  // A blank link falls back to the guid, resolved against the feed's address, and a real link wins
  // over the guid. An empty CDATA description gets a fixed notice, escaped markup stays escaped,
  // and raw markup is wrapped in CDATA.
  const Case cases[] = {
      {"<item><title>A</title></item>", "<link>#</link>"},
      {"<item><guid>urn:x</guid></item>", "<link></link>"},
      {"<item><link> </link><guid>/a/1</guid></item>", "<link>http://feeds.example/a/1</link>"},
      {"<item><link>http://l/</link><guid>urn:x</guid></item>", "<link>http://l/</link>"},
      {"<item><description><![CDATA[]]></description></item>",
       "<description><![CDATA[No Description found.]]></description>"},
      {"<item><description>&lt;IFRAME src=x&gt;</description></item>", "&lt;IFRAME src=x&gt;</description>"},
      {"<item><description><iframe src=x></iframe></description></item>",
       "<![CDATA[<iframe src=x></iframe>]]></description>"},
      {"<item><description>&lt;b&gt;escaped&lt;/b&gt;</description></item>",
       "<description>&lt;b&gt;escaped&lt;/b&gt;</description>"},
      {"<item><description>x <![CDATA[<b>y</b>]]></description></item>",
       "<description>x <![CDATA[<b>y</b>]]></description>"},
  };
  for (const Case& c : cases) {
    const std::string text = Text(std::string("<rss><channel><title>T</title>") + c.item + "</channel></rss>");
    EXPECT_NE(text.find(c.expected), std::string::npos) << "item " << c.item << "\ngave\n" << Readable(text);
  }
}

TEST_F(NormaliseTest, AtomLinkIsTheHrefOfTheFirstLinkElement) {
  struct Case {
    const char* link;
    const char* expected;
  };
  // The href may use either quote style. A link without href, or no link at all, gives an empty
  // link element.
  const Case cases[] = {
      {R"(<link rel="alternate" href="http://a/x" />)", "<link>http://a/x</link>"},
      {R"(<link href="http://a/y"/>)", "<link>http://a/y</link>"},
      {R"(<link href='http://a/z'/>)", "<link>http://a/z</link>"},
      {R"(<link rel="alternate"/>)", "<link></link>"},
      {"", "<link></link>"},
  };
  for (const Case& c : cases) {
    const std::string text =
        Text(std::string("<feed><title>A</title><entry><title>E</title>") + c.link + "</entry></feed>");
    EXPECT_NE(text.find(c.expected), std::string::npos) << "link " << c.link << "\ngave\n" << Readable(text);
  }
}

TEST_F(NormaliseTest, EnclosuresOfAcceptedTypesOnly) {
  struct Case {
    const char* enclosure;
    bool kept;
  };
  // The URL attribute name and the extension are matched regardless of case. An element with no
  // url is dropped, and '.exe' is not among the accepted extensions.
  const Case cases[] = {
      {R"(<enclosure url="http://a/b.mp3" length="1" type="audio/mpeg"/>)", true},
      {R"(<enclosure type="audio/mpeg" URL="http://a/B.MP3" />)", true},
      {R"(<enclosure url='http://a/doc.pdf'></enclosure>)", true},
      {R"(<enclosure url="http://a/run.exe" />)", false},
      // The type is the path's: a query or fragment neither gives nor hides it.
      {R"(<enclosure url="https://media.example.fm/ep42.mp3?source=feed&amp;id=42" />)", true},
      {R"(<enclosure url="http://a/b.mp3#t=10" />)", true},
      {R"(<enclosure url="http://a/get?file=b.mp3" />)", false},
      {R"(<enclosure url="http://a/b.html?file=b.mp3" />)", false},
      {R"(<enclosure />)", false},
  };
  for (const Case& c : cases) {
    const std::string text = Text(std::string("<rss><channel><title>T</title><item><title>A</title>") + c.enclosure +
                                  "</item></channel></rss>");
    EXPECT_EQ(text.find("<enclosure") != std::string::npos, c.kept) << c.enclosure << "\ngave\n" << Readable(text);
  }
}

// White space inside pre is written as references, escaped or in CDATA as the HTML stands, as they stand in
// a pre element of the feed's own XHTML markup, and a pre left open ends with the element that holds it.
TEST(KeepPreformattedSpace, ReachesOnlyThePreElementsOfDescriptions) {
  struct Case {
    const char* body;
    const char* kept;
  };
  // Inside escaped HTML the references are escaped too, reading '&amp;#10;' until the HTML is
  // unescaped, and a CR LF pair gives a single '&#10;'. White space outside pre, as in 'c  d' or a
  // title, keeps its double space.
  const Case cases[] = {
      {"<title>a  b</title>", "<title>a  b</title>"},
      {"<description>&lt;pre class=\"x\"&gt;a\r\n b&lt;/pre&gt; c  d</description>",
       "<description>&lt;pre class=\"x\"&gt;a&amp;#10;&amp;#32;b&lt;/pre&gt; c  d</description>"},
      {"<description><![CDATA[<PRE>\ta</PRE>]]></description>",
       "<description><![CDATA[<PRE>&#9;a</PRE>]]></description>"},
      {"<item><description>&lt;pre&gt;open a</description><title>x  y</title></item>",
       "<item><description>&lt;pre&gt;open&amp;#32;a</description><title>x  y</title></item>"},
      {"<content type=\"xhtml\"><div><pre>a <b>b</b>\n</pre></div></content>",
       "<content type=\"xhtml\"><div><pre>a&#32;<b>b</b>&#10;</pre></div></content>"},
      {"<content type=\"xhtml\"><div><pre>a b</pre>&lt;pre&gt; c</div></content>",
       "<content type=\"xhtml\"><div><pre>a&#32;b</pre>&lt;pre&gt;&amp;#32;c</div></content>"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepPreformattedSpace(c.body), c.kept) << c.body;
}

// '<items>' and '<itemize>' share the prefix '<item' but are not items, and the image outside the
// channel does not become one either. Only the real item, with its attribute, becomes an entry.
TEST_F(NormaliseTest, ItemTagsAreMatchedByWholeName) {
  // RSS 1.0 lists its items in <items> and keeps the image between channel and items.
  const std::string text = Text(
      "<rdf:RDF><channel><title>T</title><items><rdf:Seq><rdf:li resource=\"http://a/1\"/></rdf:Seq></items>"
      "</channel><image><title>Logo</title><url>http://a/l.png</url><link>http://a/</link></image>"
      "<itemize>no</itemize><item rdf:about=\"http://a/1\"><title>One</title><link>http://a/1</link></item>"
      "</rdf:RDF>");
  EXPECT_NE(text.find("<item>\r<title>One</title>\r<description></description>\r<link>http://a/1</link>"),
            std::string::npos)
      << Readable(text);
  EXPECT_EQ(text.find("<item>\r<title>Logo"), std::string::npos) << Readable(text);
}

TEST_F(NormaliseTest, UnfinishedItemsAddNothing) {
  // The body ends inside the second item, which has no close tag, so only the first item becomes
  // an entry.
  const std::string text = Text(
      "<rdf:RDF><channel><title>T</title></channel><item><title>Whole</title></item>"
      "<item><title>Cut off</title><description>mid-");
  EXPECT_NE(text.find("<title>Whole</title>"), std::string::npos);
  EXPECT_EQ(text.find("Cut off"), std::string::npos);
}

TEST_F(NormaliseTest, CaptureItemsRemembersTheChannelBuildDateForUndatedItems) {
  // The options are left at their defaults.
  FeedNormaliser normaliser(dates_, {});
  std::vector<std::string> entries;
  // Capturing a channel returns true and records its lastBuildDate, but it adds no entries.
  EXPECT_TRUE(normaliser.CaptureItems("<channel", "</channel>",
                                      "<channel><lastBuildDate>Tue, 05 Dec 2006 08:00:00 GMT</lastBuildDate>"
                                      "<item><title>x</title></item></channel>",
                                      entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(normaliser.channelBuildDate(), "Tue, 05 Dec 2006 08:00:00 GMT");
  // The item has no pubDate, so the remembered build date of 08:00 GMT is used and shown as 09:00
  // local.
  EXPECT_NE(normaliser.GetRSSItems("><title>x</title>").find("<pubDate>05/12/2006 09:00:00</pubDate>"),
            std::string::npos);
  // An open marker that is absent from the text, or empty, makes CaptureItems return false and add
  // nothing.
  EXPECT_FALSE(normaliser.CaptureItems("<entry", "</entry>", "<item></item>", entries));
  EXPECT_FALSE(normaliser.CaptureItems("", "</item>", "<item></item>", entries));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace wendrel::app

namespace wendrel::app {
namespace {

// Links, enclosures and images come out absolute against the feed's address after redirects and the
// xml:base of the feed, channel, item and link elements; what is no web address comes out empty.
TEST_F(NormaliseTest, LinksBecomeAbsoluteWebAddresses) {
  struct Case {
    const char* feed;
    const char* expected;
  };
  const Case cases[] = {
      {"<rss><channel><item><link>/2026/12/post</link></item></channel></rss>",
       "<link>https://moved.example/2026/12/post</link>"},
      {"<rss><channel><item><link>post.html</link></item></channel></rss>",
       "<link>https://moved.example/news/post.html</link>"},
      {"<rss><channel><item><link>//cdn.example/x</link></item></channel></rss>", "<link>https://cdn.example/x</link>"},
      {"<rss><channel><item><link>http://other.example/a?b=1&amp;c=2</link></item></channel></rss>",
       "<link>http://other.example/a?b=1&amp;c=2</link>"},
      {"<rss><channel><item><link>a?b=1&c=2&#38;d=caf&eacute;</link></item></channel></rss>",
       "<link>https://moved.example/news/a?b=1&amp;c=2&amp;d=caf%C3%A9</link>"},
      {"<rss><channel><item><link><![CDATA[p?x=1&y=2]]></link></item></channel></rss>",
       "<link>https://moved.example/news/p?x=1&amp;y=2</link>"},
      {"<rss xml:base=\"http://base.example/a/\"><channel><item><link>p</link></item></channel></rss>",
       "<link>http://base.example/a/p</link>"},
      {"<rss xml:base=\"/a/\"><channel xml:base=\"b/\"><item><link>p</link></item></channel></rss>",
       "<link>https://moved.example/a/b/p</link>"},
      {"<rss><channel xml:base='http://c.example/'><item xml:base=\"d/\"><link>p</link></item></channel></rss>",
       "<link>http://c.example/d/p</link>"},
      {"<rss><channel><item><link xml:base=\"http://l.example/x/\">p</link></item></channel></rss>",
       "<link>http://l.example/x/p</link>"},
      {"<feed xml:base=\"http://f.example/blog/\"><entry><link href=\"2026/post\"/></entry></feed>",
       "<link>http://f.example/blog/2026/post</link>"},
      {"<feed><entry xml:base=\"/e/\"><link xml:base=\"f/\" href=\"p\"/></entry></feed>",
       "<link>https://moved.example/e/f/p</link>"},
      {"<feed><entry><link href=\"javascript:alert(1)\"/></entry></feed>", "<link></link>"},
      {"<rss><channel><item><link>javascript:alert(document.cookie)</link></item></channel></rss>", "<link></link>"},
      {"<rss><channel><item><link>&#106;avascript:alert(1)</link></item></channel></rss>", "<link></link>"},
      {"<rss><channel><item><link>data:text/html,x</link></item></channel></rss>", "<link></link>"},
      {"<rss><channel><item><link>file:///etc/passwd</link></item></channel></rss>", "<link></link>"},
      {"<rss><channel><item><link>vbscript:x</link></item></channel></rss>", "<link></link>"},
      {"<rss><channel><item><title>t</title><enclosure url=\"/pod/e1.mp3\" type=\"audio/mpeg\"/></item>"
       "</channel></rss>",
       "<enclosure url=\"https://moved.example/pod/e1.mp3\" type=\"audio/mpeg\"/>"},
      {"<rss><channel><item><title>t</title><enclosure url=\"//cdn.example/e.mp3?a=1&b=2\"/></item></channel></rss>",
       "<enclosure url=\"https://cdn.example/e.mp3?a=1&amp;b=2\"/>"},
      {"<rss><channel><item><enclosure length=\"1&2\" url='e.mp3' /></item></channel></rss>",
       "<enclosure length=\"1&amp;2\" url='https://moved.example/news/e.mp3' />"},
      {"<rss><channel><image><url>/logo.png</url><title>L&L</title><link>javascript:x</link></image></channel></rss>",
       "<image><url>https://moved.example/logo.png</url><title>L&amp;L</title><link></link></image>"},
  };
  for (const Case& c : cases) {
    // Each case gets a new normaliser, so nothing remembered from one feed, such as a channel
    // build date, reaches the next.
    FeedNormaliser normaliser(dates_, {0, {".mp3"}, "https://moved.example/news/feed.xml"});
    const std::string text = normaliser.NormaliseFeedText(c.feed).text();
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.feed << "\ngave\n" << Readable(text);
  }
}

TEST_F(NormaliseTest, EnclosureThatIsNoWebAddressIsLeftOut) {
  FeedNormaliser normaliser(dates_, {0, {".mp3"}, "https://moved.example/news/feed.xml"});
  // Each address ends in the accepted '.mp3', so only the check that it is a web address can drop
  // it.
  for (const char* url : {"javascript:x.mp3", "file:///x.mp3", "data:,x.mp3"}) {
    const std::string text = normaliser
                                 .NormaliseFeedText(std::string("<rss><channel><item><enclosure url=\"") + url +
                                                    "\"/></item></channel></rss>")
                                 .text();
    EXPECT_EQ(text.find("<enclosure"), std::string::npos) << url;
  }
}

// Every "&" the normaliser passes outside CDATA keeps its reference or is escaped, so a stray one
// never makes the feed unparseable.
TEST_F(NormaliseTest, StrayAmpersandsAreEscapedWellFormedReferencesKept) {
  struct Case {
    const char* feed;
    const char* expected;
  };
  // Numeric references and '&amp;' are kept, a bare '&' becomes '&amp;', and text in CDATA is left
  // alone. Of the named references, '&copy;' and '&eacute;' stay while '&hellip;' is escaped. Atom
  // content comes out as the description.
  const Case cases[] = {
      {"<rss><channel><title>AT&T &amp; co</title></channel></rss>", "\r\n<title>AT&amp;T &amp; co</title>\r\n"},
      {"<rss><channel><item><title>Q&amp;A: &#8220;x&#8221; &amp; done</title></item></channel></rss>",
       "<title>Q&amp;A: &#8220;x&#8221; &amp; done</title>"},
      {"<rss><channel><item><title><![CDATA[Fish & chips]]> & peas</title></item></channel></rss>",
       "<title><![CDATA[Fish & chips]]> &amp; peas</title>"},
      {"<rss><channel><item><description>Tom & Jerry &copy; &hellip;</description></item></channel></rss>",
       "<description>Tom &amp; Jerry &copy; &amp;hellip;</description>"},
      {"<feed><entry><title type=\"html\">History of the &lt;blink&gt; tag</title></entry></feed>",
       "<title>History of the &lt;blink&gt; tag</title>"},
      {"<feed><entry><content>caf&eacute; & bar</content></entry></feed>",
       "<description>caf&eacute; &amp; bar</description>"},
  };
  for (const Case& c : cases) {
    const std::string text = Text(c.feed);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.feed << "\ngave\n" << Readable(text);
  }
}

}  // namespace
}  // namespace wendrel::app
