// Feeds in the shapes the large publishing platforms serve, stored through the poll's own store job.
#include <gtest/gtest.h>

#include <string>

#include "app/feed/feed_encoding.h"
#include "app/poll/feed_store_job.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/file_replace.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kFeedAddress = "https://feeds.example/news/feed.xml";

// What the stored article file shows of a feed.
struct Stored {
  // When the job stores nothing, or the stored file will not parse, this field carries that
  // message and the other three stay empty, so a failed case shows why in the assertion output.
  std::string channelTitle;
  std::string itemTitle;
  std::string link;
  std::string description;
};

// Turns well-formed UTF-8 into UTF-16 bytes, led by the byte-order mark that matches the chosen
// byte order, so tests can feed the store job wide-character bodies.
std::string Utf16(std::string_view utf8, bool littleEndian) {
  std::u16string units;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    char32_t code = lead;
    std::size_t length = 1;
    // The lead byte gives the sequence length and its own payload bits: four bytes keep 3 bits,
    // three keep 4, two keep 5, and any byte under 0xC0 is taken as a one-byte character.
    if (lead >= 0xF0) {
      code = lead & 0x07, length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0F, length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1F, length = 2;
    }
    // Each continuation byte adds its low 6 bits below the bits gathered so far.
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    at += length;
    // Code points above the basic plane become a surrogate pair; for example 0x10437 minus 0x10000
    // is 0x437, giving a high unit 0xD800 + 0x1 = 0xD801 and a low unit 0xDC00 + 0x37 = 0xDC37.
    if (code >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  // The mark comes first, as the bytes FF FE for little-endian and FE FF for big-endian, matching
  // the order used for every unit below.
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : units) {
    // Each unit splits into its low and high byte; unit 0x00DC is written DC 00 little-endian and
    // 00 DC big-endian.
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  }
  return bytes;
}

// Runs feed bodies through the same store job that polling uses, writing into a fresh temporary
// folder, and reads the stored article file back for comparison.
class PublisherFeedTest : public ::testing::Test {
 protected:
  // Stores the body as feed.xml in the temporary folder, with the archive flag as given, and
  // returns the job's status and message; each call replaces what an earlier call stored.
  StoreJobResult StoreByJob(std::string body, bool archive = false) {
    // The encoding is detected from the raw bytes before the body is moved into the job, since
    // after the move the body is no longer available here.
    FeedEncoding encoding = DetectFeedEncoding(body);
    StoreJob job{std::move(body), folder_ / "feed.xml", {archive, std::nullopt}, {}, {}, std::move(encoding)};
    // The podcast case carries an .mp3 enclosure, which is why this suffix is listed.
    job.normalise.podTypes = {".mp3"};
    job.normalise.feedAddress = kFeedAddress;
    return RunStoreJob(std::move(job), dates_, RealDisk());
  }

  // The stored file's channel title and its first item's title, link and description; the job's message
  // when it stored nothing.
  Stored StoreAndRead(std::string body) {
    const StoreJobResult result = StoreByJob(std::move(body));
    // Prefixing the message with "status" keeps a failed store from ever matching an expected
    // channel title.
    if (result.status != FeedStatus::Stored) return {"status " + result.message, {}, {}, {}};
    const std::string file = folder_.Read("feed.xml");
    xml::TXpObjModel model;
    // The stored file is read back with external entities switched off, so only its own bytes
    // decide what is compared.
    model.SetLoadExternalEntities(false);
    if (!model.LoadMemory(file.data(), file.size())) return {"unparsable " + file, {}, {}, {}};
    Stored stored;
    // A file with no channel, or a channel with no title, leaves the channel title empty instead
    // of failing.
    xml::TXpElement* channel = ArticleChannel(model.Document());
    if (xml::TXpElement* title = channel ? channel->FindElement(u"title") : nullptr)
      stored.channelTitle = NodeText(*title);
    const std::vector<xml::TXpElement*> items = ArticleItems(model.Document());
    // With no items, only the channel title is filled and the item fields stay empty.
    if (items.empty()) return stored;
    stored.itemTitle = ChildText(*items.front(), kItemTitle);
    stored.link = ChildText(*items.front(), kItemLink);
    stored.description = ChildText(*items.front(), kItemDescription);
    return stored;
  }

  // A fixed clock and a fixed one-hour zone keep any dates the job derives the same on every run.
  testing::FixedClock clock_{{2026, 12, 12, 12, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours{1}};
  // The clock and zone are declared above this member, so they are constructed before it is built
  // from them.
  FeedDates dates_{clock_, zone_};
  testsupport::TempFolder folder_;
};

// Every case is stored through the job and read back; the expected values show what normalising
// does to each shape, for instance relative links made absolute, markup stripped from titles, and
// a missing item link stored as "#".
TEST_F(PublisherFeedTest, EachPlatformsShapeIsStoredAsWritten) {
  struct Case {
    const char* shape;
    std::string body;
    Stored expected;
  };
  // Among the expectations, runs of spaces outside pre are collapsed to one ("Run   it" becomes
  // "Run it"), while lines and tabs inside pre survive as character references and the pre's class
  // attribute is dropped.
  const Case cases[] = {
      {"hosted blog: single quotes, comments and edit links before the page",
       "<?xml version='1.0' encoding='UTF-8'?><?xml-stylesheet href='http://www.blogger.com/styles/atom.css' "
       "type='text/css'?><feed xmlns='http://www.w3.org/2005/Atom' xmlns:thr='http://purl.org/syndication/thread/1.0'>"
       "<id>tag:blog.example,1999:blog-1</id><title type='text'>\xC3\x9C"
       "ber Blog</title>"
       "<link rel='alternate' type='text/html' href='https://blog.example/'/>"
       "<entry><id>tag:blog.example,1999:post-1</id><published>2026-12-12T09:00:00.000+01:00</published>"
       "<title type='text'>History of the &lt;blink&gt; tag \xE2\x80\x94 part 1</title>"
       "<content type='html'>&lt;p&gt;Read &lt;a href='/p/more.html'&gt;more&lt;/a&gt;&lt;/p&gt;</content>"
       "<link rel='replies' type='application/atom+xml' href='https://blog.example/feeds/1/comments/default'/>"
       "<link rel='edit' type='application/atom+xml' href='https://www.blogger.example/feeds/1/posts/default/1'/>"
       "<link rel='alternate' type='text/html' href='https://blog.example/2026/12/blink.html' title='blink'/>"
       "<thr:total>0</thr:total></entry></feed>",
       {"\xC3\x9C"
        "ber Blog",
        "History of the &lt;blink> tag \xE2\x80\x94 part 1", "https://blog.example/2026/12/blink.html",
        R"(<p>Read <a href="https://blog.example/p/more.html">more</a></p>)"}},
      {"WordPress RSS 2.0",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
       "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
       "<channel><title>Caf\xC3\xA9 Press</title><link>https://wp.example</link><description>Just another site"
       "</description><item><title>Hello &#8220;world&#8221;</title><link>https://wp.example/2026/12/hello/</link>"
       "<dc:creator><![CDATA[admin]]></dc:creator><pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate>"
       "<guid isPermaLink=\"false\">https://wp.example/?p=1</guid>"
       "<description><![CDATA[Welcome. <img src=\"/wp-content/uploads/a.png\" alt=\"a\">]]></description>"
       "<content:encoded><![CDATA[<p>Welcome.</p>]]></content:encoded></item></channel></rss>",
       {"Caf\xC3\xA9 Press", "Hello \xE2\x80\x9Cworld\xE2\x80\x9D", "https://wp.example/2026/12/hello/",
        R"(Welcome. <img src="https://wp.example/wp-content/uploads/a.png" alt="a">)"}},
      {"WordPress Atom: type html title, content under its own xml:base",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"en\" "
       "xml:base=\"https://wp.example/wp-atom.php\"><title type=\"text\">Kitchen</title>"
       "<entry><author><name>cook</name></author><title type=\"html\"><![CDATA[Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e "
       "&#8211; a recipe]]></title><link rel=\"alternate\" type=\"text/html\" href=\"https://wp.example/creme/\" />"
       "<id>https://wp.example/?p=7</id><updated>2026-12-12T08:00:00Z</updated>"
       "<summary type=\"html\"><![CDATA[Short]]></summary><content type=\"html\" "
       "xml:base=\"https://cdn.example/creme/\"><![CDATA[<p><img src=\"pic.jpg\" alt=\"pic\"></p>]]></content>"
       "</entry></feed>",
       {"Kitchen",
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e \xE2\x80\x93 a recipe",
        "https://wp.example/creme/", R"(<p><img src="https://cdn.example/creme/pic.jpg" alt="pic"></p>)"}},
      {"static site generator Atom: XHTML content, relative links",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
       "<generator uri=\"https://jekyllrb.com/\">Jekyll</generator><link href=\"https://s.example/feed.xml\" "
       "rel=\"self\" type=\"application/atom+xml\" /><title type=\"html\">Notes &amp;amp; code</title>"
       "<entry><title type=\"html\">Lists</title><link href=\"https://s.example/2026/lists/\" rel=\"alternate\" "
       "type=\"text/html\" title=\"Lists\" /><updated>2026-12-12T08:00:00+00:00</updated>"
       "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>x<br/>y</p><ul><li>a</li></ul>"
       "</div></content></entry></feed>",
       {"Notes & code", "Lists", "https://s.example/2026/lists/", "<div><p>x<br>y</p><ul><li>a</li></ul></div>"}},
      {"static site generator Atom: a summary and no content",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Short</title><entry><title>Only summed up</title>"
       "<link href=\"https://s.example/a/\"/><summary type=\"html\">&lt;p&gt;The gist.&lt;/p&gt;</summary>"
       "</entry></feed>",
       {"Short", "Only summed up", "https://s.example/a/", "<p>The gist.</p>"}},
      {"podcast RSS: enclosures, guid ids, no item links, a scripted image title",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
       "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel><title>Pod<script>"
       "location.href='javascript:x()'</script> cast</title><link>https://pod.example/</link>"
       "<image><url>https://pod.example/art.jpg</url><title>Pod cast</title><link>https://pod.example/</link>"
       "</image><itunes:author>Host</itunes:author><item><title>Episode 1</title>"
       "<guid isPermaLink=\"false\">pod-ep-1-0042</guid><description>Notes on "
       "&lt;a href=\"/notes/1\"&gt;our site&lt;/a&gt;</description><enclosure url=\"https://pod.example/ep1.mp3\" "
       "length=\"1234\" type=\"audio/mpeg\"/><itunes:duration>00:30:00</itunes:duration></item></channel></rss>",
       {"Pod cast", "Episode 1", "#", R"(Notes on <a href="https://feeds.example/notes/1">our site</a>)"}},
      {"UTF-16 feed with its byte-order mark",
       Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\"><channel><title>\xC3\x9C"
             "ber</title>"
             "<item><title>\xE2\x80\x94 wide \xF0\x9F\x98\x80</title><link>https://w.example/1</link>"
             "<description>Text</description></item></channel></rss>",
             true),
       {"\xC3\x9C"
        "ber",
        "\xE2\x80\x94 wide \xF0\x9F\x98\x80", "https://w.example/1", "Text"}},
      {"code blocks keep their lines and indentation, in CDATA and escaped alike",
       "<rss version=\"2.0\"><channel><title>Code</title><item><title>C</title><link>https://c.example/c</link>"
       "<description><![CDATA[<p>Run   it:</p><pre class=\"lang-c\">int main() {\r\n  return 0;\n}</pre>]]>"
       "&lt;pre&gt;a\n\tb&lt;/pre&gt;</description></item></channel></rss>",
       {"Code", "C", "https://c.example/c",
        "<p>Run it:</p><pre>int main() {&#10;&#32; return 0;&#10;}</pre><pre>a&#10;&#9;b</pre>"}},
      {"sloppy RSS feed without its channel's end tag",
       "<rss version=\"2.0\"><channel><title>Sloppy</title><item><title>Kept</title><link>https://c.example/1</link>"
       "</item></rss>",
       {"Sloppy", "Kept", "https://c.example/1", ""}},
  };
  // EXPECT_EQ rather than ASSERT_EQ lets every case and field be checked in one run, and the shape
  // text names the case that failed.
  for (const Case& c : cases) {
    const Stored stored = StoreAndRead(c.body);
    EXPECT_EQ(stored.channelTitle, c.expected.channelTitle) << c.shape;
    EXPECT_EQ(stored.itemTitle, c.expected.itemTitle) << c.shape;
    EXPECT_EQ(stored.link, c.expected.link) << c.shape;
    EXPECT_EQ(stored.description, c.expected.description) << c.shape;
  }
}

// Every way a feed says its encoding, with every byte-order mark: the mark decides, then the declaration,
// else UTF-8.
TEST_F(PublisherFeedTest, EncodingComesFromTheMarkThenTheDeclaration) {
  // The empty string and the declaration without an encoding both leave the choice to the mark or
  // to UTF-8; the others vary quoting, letter case, line breaks and spaces around the equals sign.
  const std::string declarations[] = {
      "",
      "<?xml version=\"1.0\"?>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<?xml version='1.0' encoding='utf-8'?>",
      "<?xml version=\"1.0\"\r\n      encoding = \"Utf-8\"\r\n      standalone=\"yes\" ?>",
      "<?xml version=\"1.0\" encoding='ISO-8859-1' standalone='yes'?>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
      "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>",
  };
  enum class Mark { None, Utf8, Utf16LE, Utf16BE };
  const std::string item = "<item><title>A</title><link>https://e.example/a</link></item>";
  // The channel title holds non-ASCII letters, so decoding in the wrong encoding changes the
  // stored title.
  const std::string feed =
      "<rss version=\"2.0\"><channel><title>\xC3\x9C"
      "ber \xC3\xA9t\xC3\xA9</title>" +
      item + "</channel></rss>";
  // Eight declarations times four marks give 32 stores, each overwriting feed.xml before it is
  // read back.
  for (const std::string& declaration : declarations) {
    for (Mark mark : {Mark::None, Mark::Utf8, Mark::Utf16LE, Mark::Utf16BE}) {
      const std::string text = declaration + feed;
      std::string body;
      // Only the three single-byte declarations get a Latin-1 body, and only when no mark is
      // present.
      const bool singleByte = declaration.find("ISO-8859-1") != std::string::npos ||
                              declaration.find("windows-1252") != std::string::npos ||
                              declaration.find("US-ASCII") != std::string::npos;
      switch (mark) {
        case Mark::None:
          // A single-byte encoding holds the Latin-1 bytes of the title; others its UTF-8.
          body = singleByte ? declaration +
                                  "<rss version=\"2.0\"><channel><title>\xDC"
                                  "ber \xE9t\xE9</title>" +
                                  item + "</channel></rss>"
                            : text;
          break;
        // With a UTF-8 mark the body stays UTF-8 even under a single-byte declaration, so the mark
        // has to win over the declaration for the title to match.
        case Mark::Utf8: body = "\xEF\xBB\xBF" + text; break;
        // A UTF-16 body still says ISO-8859-1 or UTF-8 in its declaration for most rows, so these
        // cases pass only if the mark is believed over the declaration.
        case Mark::Utf16LE: body = Utf16(text, true); break;
        case Mark::Utf16BE: body = Utf16(text, false); break;
      }
      // Whatever the input encoding, the stored title must come back as the same UTF-8 bytes.
      EXPECT_EQ(StoreAndRead(body).channelTitle,
                "\xC3\x9C"
                "ber \xC3\xA9t\xC3\xA9")
          << "declaration " << declaration << " mark " << static_cast<int>(mark);
    }
  }
}

// A feed in an encoding the converter does not know fails and says which; what is stored stays byte for byte.
TEST_F(PublisherFeedTest, AnUnreadableEncodingFailsAndLeavesTheStoredFile) {
  // A readable feed is stored first, so there is a file whose bytes the failing stores must leave
  // untouched.
  ASSERT_EQ(StoreByJob("<rss><channel><title>Kept</title><item><title>A</title><link>https://k.example/a</link>"
                       "</item></channel></rss>")
                .status,
            FeedStatus::Stored);
  const std::string before = folder_.Read("feed.xml");
  // Both declarations name encodings the job rejects, and the first also carries bytes that would
  // not be valid UTF-8 text.
  const std::string unreadable[] = {
      "<?xml version=\"1.0\" encoding=\"x-klingon\"?><rss><channel><title>\xF0\xD2</title></channel></rss>",
      "<?xml version='1.0' encoding='iso-8859-99'?><rss><channel><title>x</title></channel></rss>",
  };
  // The names are kept with their quotes, so the message must show the encoding name quoted and in
  // full.
  const std::string names[] = {"\"x-klingon\"", "\"iso-8859-99\""};
  for (std::size_t i = 0; i < std::size(unreadable); ++i) {
    // Failing with archiving on or off must make no difference to the status, the message or the
    // stored file.
    for (bool archive : {false, true}) {
      const StoreJobResult result = StoreByJob(unreadable[i], archive);
      EXPECT_EQ(result.status, FeedStatus::NotAFeed) << names[i];
      EXPECT_NE(result.message.find(names[i]), std::string::npos) << result.message;
      // The earlier file must survive byte for byte, so a failed job writes nothing over the
      // stored feed.
      EXPECT_EQ(folder_.Read("feed.xml"), before) << names[i];
    }
  }
}

}  // namespace
}  // namespace wendrel::app
