// Feeds shaped as publishers write them, through the one store pipeline: one table per behaviour, each row
// a minimal sample with what the stored article file must show.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/feed/show_age.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/store/stored_feed_shape.h"

namespace wendrel::app {
namespace {

using FeedShapeTest = testing::StoredFeedShapeTest;
using testing::ShapeCase;
using testing::StoredShape;
using namespace std::string_literals;

// An RSS 2.0 feed as publishers in every script write it: the declaration (none when empty), then one item with
// a title and a description, both in the feed's own bytes.
std::string Rss(std::string_view declaration, std::string_view title, std::string_view description) {
  // The declaration leads the body; when it is empty, the body starts with the line break. One
  // title names both the channel and the item, and the date is 09:00 GMT, which Stored expects as
  // 10:00.
  return std::string(declaration) + "\n<rss version=\"2.0\"><channel><title>" + std::string(title) +
         "</title><link>https://news.example/</link><item><title>" + std::string(title) +
         "</title><link>https://news.example/1</link><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate><description>" +
         std::string(description) + "</description></item></channel></rss>";
}

// The same in UTF-16.
std::u16string Rss16(std::u16string_view title, std::u16string_view description) {
  // Has no declaration of its own; a caller that wants one prepends it, as the UTF-16 row with its
  // mark does.
  return u"<rss version=\"2.0\"><channel><title>" + std::u16string(title) +
         u"</title><link>https://news.example/</link><item><title>" + std::u16string(title) +
         u"</title><link>https://news.example/1</link><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate><description>" +
         std::u16string(description) + u"</description></item></channel></rss>";
}

// The text's bytes in a wide form without a byte-order mark: each character (below U+10000) in unitBytes bytes,
// little- or big-endian.
std::string Wide(std::u16string_view text, std::size_t unitBytes, bool bigEndian) {
  // Only the two low bytes of each unit are set and the rest stay zero. For example, 'A' with
  // unitBytes 4 gives 41 00 00 00 little-endian and 00 00 00 41 big-endian.
  std::string bytes;
  for (char16_t character : text) {
    std::string unit(unitBytes, '\0');
    unit[bigEndian ? unitBytes - 1 : 0] = static_cast<char>(character & 0xFF);
    unit[bigEndian ? unitBytes - 2 : 1] = static_cast<char>(character >> 8);
    bytes += unit;
  }
  return bytes;
}

// The text's bytes in UTF-16, little-endian, behind the byte-order mark.
std::string Utf16LittleEndian(std::u16string_view text) { return "\xFF\xFE" + Wide(text, 2, false); }

// The declaration naming the encoding under test, for Rss's first argument.
std::string Declaring(std::string_view encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>";
}

// What such a feed is stored as: its title for the channel and the item.
StoredShape Stored(const std::string& title, const std::string& description) {
  // The link and date are Rss's own, the date being its 09:00 GMT shown in the fixture's zone one
  // hour east. There is no enclosure.
  return {title, title, "https://news.example/1", "12/12/2026 10:00:00", description, ""};
}

TEST_F(FeedShapeTest, PlainFeedsKeepTitleLinkDateDescriptionAndEnclosure) {
  // Each expected shape lists, in order, the channel title, item title, link, stored date,
  // description and enclosure address, which is empty when there is none. Atom content of type
  // html is stored as the HTML it escapes.
  const std::vector<ShapeCase> cases = {
      {"RSS 2.0 podcast episode",
       "<rss version=\"2.0\"><channel><title>Pod</title><item><title>Ep 1</title><link>https://pod.example/1</link>"
       "<pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate><description>Notes</description>"
       "<enclosure url=\"https://pod.example/ep1.mp3\" length=\"1\" type=\"audio/mpeg\"/></item></channel></rss>",
       {"Pod", "Ep 1", "https://pod.example/1", "12/12/2026 10:00:00", "Notes", "https://pod.example/ep1.mp3"}},
      {"Atom 1.0 entry",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Blog</title><entry><title>Post</title>"
       "<link href=\"https://blog.example/post\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"html\">&lt;p&gt;Body&lt;/p&gt;</content></entry></feed>",
       {"Blog", "Post", "https://blog.example/post", "12/12/2026 10:00:00", "<p>Body</p>", ""}},
  };
  ExpectStoredShapes(cases);
}

// Escaped markup in a description is the HTML it stands for: shown as such, the frames it embeds dropped.
TEST_F(FeedShapeTest, EscapedMarkupShowsAsHtmlWithoutItsFrames) {
  // The RSS 1.0 item is dated by dc:date. The reblog post's date at -0500 is 14:00 UTC, stored as
  // 15:00, and its self-closed "<br/>" stores as "<br>". In each row the iframe goes and the rest
  // stays.
  const std::vector<ShapeCase> cases = {
      {"tech-news RSS 1.0 story with an embedded video",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:slash=\"http://purl.org/rss/1.0/modules/slash/\">"
       "<channel rdf:about=\"https://tech.example/\"><title>Tech</title><link>https://tech.example/</link>"
       "<items><rdf:Seq><rdf:li rdf:resource=\"https://tech.example/story/1\"/></rdf:Seq></items></channel>"
       "<item rdf:about=\"https://tech.example/story/1\"><title>Story</title>"
       "<link>https://tech.example/story/1</link><description>&lt;p&gt;Hi&lt;/p&gt;&lt;iframe "
       "src=\"https://v.example/embed/x\"&gt;&lt;/iframe&gt;</description><dc:creator>ed</dc:creator>"
       "<dc:date>2026-12-12T09:00:00+00:00</dc:date><slash:section>news</slash:section></item></rdf:RDF>",
       {"Tech", "Story", "https://tech.example/story/1", "12/12/2026 10:00:00", "<p>Hi</p>", ""}},
      {"reblogging site's video post",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Reblog</title>"
       "<item><title>Watch</title><description>&lt;iframe width=\"400\" height=\"225\" id=\"youtube_iframe\" "
       "src=\"https://v.example/embed/y?feature=oembed&amp;amp;enablejsapi=1\" frameborder=\"0\" allowfullscreen&gt;"
       "&lt;/iframe&gt;&lt;br/&gt;&lt;p&gt;So good&lt;/p&gt;</description>"
       "<link>https://reblog.example/post/2</link><guid>https://reblog.example/post/2</guid>"
       "<pubDate>Sat, 12 Dec 2026 09:00:00 -0500</pubDate><category>video</category></item></channel></rss>",
       {"Reblog", "Watch", "https://reblog.example/post/2", "12/12/2026 15:00:00", "<br><p>So good</p>", ""}},
      {"Atom html content with an embedded video",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Blog</title><entry><title>Post</title>"
       "<link href=\"https://blog.example/post\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"html\">&lt;p&gt;Hi&lt;/p&gt;&lt;iframe src=\"https://v.example/embed/x\"&gt;&lt;/iframe&gt;"
       "</content></entry></feed>",
       {"Blog", "Post", "https://blog.example/post", "12/12/2026 10:00:00", "<p>Hi</p>", ""}},
  };
  ExpectStoredShapes(cases);
}

// An item without a description's text takes the first text it carries: its full content, its media
// description (inside a media:group too), its podcast summary; "No Description found." only when none has any.
TEST_F(FeedShapeTest, ItemsWithoutADescriptionTakeTheFirstTextTheyCarry) {
  // The "Mixed" row shows the order: an empty description and a content:encoded of one blank both
  // count as no text, and the media description is taken over the podcast summary that precedes it
  // in the item.
  const std::vector<ShapeCase> cases = {
      {"long-form platform's RSS: content:encoded only",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" version=\"2.0\"><channel>"
       "<title><![CDATA[Stories]]></title><item><title><![CDATA[Long read]]></title>"
       "<link>https://long.example/@me/long-read-1a2b</link><guid isPermaLink=\"false\">"
       "https://long.example/p/1a2b</guid><category><![CDATA[essay]]></category><dc:creator><![CDATA[Me]]>"
       "</dc:creator><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate><atom:updated>2026-12-12T09:00:00.000Z"
       "</atom:updated><content:encoded><![CDATA[<h3>Heading</h3><p>First paragraph.</p>]]></content:encoded>"
       "</item></channel></rss>",
       {"Stories", "Long read", "https://long.example/@me/long-read-1a2b", "12/12/2026 10:00:00",
        "<h3>Heading</h3><p>First paragraph.</p>", ""}},
      {"newsletter platform's post: empty description, content:encoded",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" version=\"2.0\"><channel>"
       "<title><![CDATA[Letters]]></title><item><title><![CDATA[Issue 12]]></title>"
       "<description><![CDATA[]]></description><link>https://letters.example/p/issue-12</link>"
       "<guid isPermaLink=\"false\">https://letters.example/p/issue-12</guid><dc:creator><![CDATA[Ann]]>"
       "</dc:creator><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate>"
       "<content:encoded><![CDATA[<p>Dear readers,</p>]]></content:encoded></item></channel></rss>",
       {"Letters", "Issue 12", "https://letters.example/p/issue-12", "12/12/2026 10:00:00", "<p>Dear readers,</p>",
        ""}},
      {"video site's Atom: media:group/media:description",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><feed xmlns:yt=\"http://www.youtube.com/xml/schemas/2015\" "
       "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns=\"http://www.w3.org/2005/Atom\">"
       "<link rel=\"self\" href=\"https://video.example/feeds/videos.xml?channel_id=UC1\"/><id>yt:channel:UC1</id>"
       "<title>Channel</title><link rel=\"alternate\" href=\"https://video.example/channel/UC1\"/>"
       "<entry><id>yt:video:abc</id><yt:videoId>abc</yt:videoId><title>Clip</title>"
       "<link rel=\"alternate\" href=\"https://video.example/watch?v=abc\"/><author><name>Chan</name></author>"
       "<published>2026-12-12T09:00:00+00:00</published><updated>2026-12-12T09:00:00+00:00</updated>"
       "<media:group><media:title>Clip</media:title><media:content url=\"https://video.example/v/abc?version=3\" "
       "type=\"application/x-shockwave-flash\" width=\"640\" height=\"390\"/><media:thumbnail "
       "url=\"https://i.video.example/vi/abc/hqdefault.jpg\" width=\"480\" height=\"360\"/>"
       "<media:description>What the clip shows.</media:description><media:community><media:starRating "
       "count=\"1\" average=\"5.00\" min=\"1\" max=\"5\"/></media:community></media:group></entry></feed>",
       {"Channel", "Clip", "https://video.example/watch?v=abc", "12/12/2026 10:00:00", "What the clip shows.", ""}},
      {"podcast episode with only itunes:summary",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
       "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel><title>Pod</title>"
       "<itunes:summary>The show</itunes:summary><item><title>Episode 7</title>"
       "<itunes:summary>We talk about tea.</itunes:summary><itunes:duration>00:42:00</itunes:duration>"
       "<enclosure url=\"https://pod.example/ep7.mp3\" length=\"1\" type=\"audio/mpeg\"/>"
       "<guid>https://pod.example/7</guid><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate></item>"
       "</channel></rss>",
       {"Pod", "Episode 7", "https://pod.example/7", "12/12/2026 10:00:00", "We talk about tea.",
        "https://pod.example/ep7.mp3"}},
      {"RSS item: media:description comes before itunes:summary",
       "<rss version=\"2.0\"><channel><title>Mixed</title><item><title>M</title><link>https://m.example/1</link>"
       "<pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate>"
       "<description></description><content:encoded><![CDATA[ ]]></content:encoded>"
       "<itunes:summary>summary</itunes:summary><media:description type=\"plain\">media</media:description>"
       "</item></channel></rss>",
       {"Mixed", "M", "https://m.example/1", "12/12/2026 10:00:00", "media", ""}},
      {"item whose every text is empty",
       "<rss version=\"2.0\"><channel><title>Empty</title><item><title>E</title><link>https://e.example/1</link>"
       "<pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate>"
       "<description><![CDATA[]]></description><content:encoded><![CDATA[]]></content:encoded>"
       "<itunes:summary></itunes:summary></item></channel></rss>",
       {"Empty", "E", "https://e.example/1", "12/12/2026 10:00:00", "No Description found.", ""}},
  };
  ExpectStoredShapes(cases);
}

// A code block keeps its blanks whether the feed writes it as its own XHTML markup or as escaped HTML.
TEST_F(FeedShapeTest, CodeBlocksKeepTheirBlanksHoweverTheFeedCarriesThem) {
  // "a b  c\n  d" stores as "a b&#32; c&#10;&#32; d": the line break and the first blank of each
  // pair are written as references. The XHTML div also loses its namespace declaration.
  const std::vector<ShapeCase> cases = {
      {"Atom XHTML content with a code block",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Code</title><entry><title>Pre</title>"
       "<link href=\"https://code.example/pre\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><pre>a b  c\n  d</pre></div>"
       "</content></entry></feed>",
       {"Code", "Pre", "https://code.example/pre", "12/12/2026 10:00:00",
        "<div><pre>a b&#32; c&#10;&#32; d</pre></div>", ""}},
      {"Atom html content with a code block",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Code</title><entry><title>Pre</title>"
       "<link href=\"https://code.example/pre\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"html\">&lt;pre&gt;a b  c&lt;/pre&gt;</content></entry></feed>",
       {"Code", "Pre", "https://code.example/pre", "12/12/2026 10:00:00", "<pre>a b&#32; c</pre>", ""}},
  };
  ExpectStoredShapes(cases);
}

// On the headline page an embedded video's description is its HTML without the frame, and a code block's
// blanks are references the browser shows as blanks, not their text.
TEST_F(FeedShapeTest, DescriptionsReadAsHtmlOnTheHeadlinePage) {
  // Each expected fragment runs to the closing </td>, so the description must fill its cell on its
  // own.
  const struct {
    const char* shape;
    const char* body;
    const char* shown;
  } cases[] = {
      {"RSS description with an embedded video",
       "<rss version=\"2.0\"><channel><title>V</title><item><title>Video</title><link>https://v.example/1</link>"
       "<description>&lt;p&gt;Hi&lt;/p&gt;&lt;iframe src=\"https://v.example/embed/x\"&gt;&lt;/iframe&gt;"
       "</description></item></channel></rss>",
       "<br/><div dir=\"auto\"><p>Hi</p></div></td>"},
      {"Atom XHTML content with a code block",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Code</title><entry><title>Pre</title>"
       "<link href=\"https://code.example/pre\"/><content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<pre>a b  c</pre></div></content></entry></feed>",
       "<br/><div dir=\"auto\"><div><pre>a b&#32; c</pre></div></div></td>"},
  };
  for (const auto& c : cases) {
    StoreAndRead(c.body);
    const std::string page = StoredHeadlinePage();
    EXPECT_NE(page.find(c.shown), std::string::npos) << c.shape << "\n" << page;
    // None of these may appear anywhere on the page: no escaped markup shown as text, and no
    // frame.
    for (const char* wrong : {"&lt;", "&amp;", "iframe"})
      EXPECT_EQ(page.find(wrong), std::string::npos) << c.shape << "\n" << page;
  }
}

// A podcast host's feed whose enclosure addresses carry tracking: the episode keeps its enclosure, whole.
TEST_F(FeedShapeTest, PodcastEnclosuresKeepTheirTrackedAddresses) {
  // The address goes into the url attribute as written, so "&amp;" in it is the XML escape of "&".
  const auto podcast = [](const std::string& enclosureUrl) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
           "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel><title>Example FM</title>"
           "<item><title>Episode 42</title><guid isPermaLink=\"false\">ep42</guid>"
           "<link>https://media.example.fm/episodes/42</link><pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate>"
           "<description>Show notes</description><itunes:duration>3600</itunes:duration>"
           "<enclosure url=\"" +
           enclosureUrl + "\" length=\"51200000\" type=\"audio/mpeg\"/></item></channel></rss>";
  };
  // Every row shares the episode's title, link, date and notes; only the enclosure differs.
  const auto episode = [](std::string enclosureUrl) {
    return testing::StoredShape{"Example FM",          "Episode 42", "https://media.example.fm/episodes/42",
                                "12/12/2026 10:00:00", "Show notes", std::move(enclosureUrl)};
  };
  // The query, a measurement prefix in the path and a fragment all stay as they are. In the last
  // row the path "/play" names no audio file, since ".mp3" appears only in its query, and the
  // episode keeps no enclosure.
  const std::vector<ShapeCase> cases = {
      {"tracking query", podcast("https://media.example.fm/ep42.mp3?source=feed&amp;id=42"),
       episode("https://media.example.fm/ep42.mp3?source=feed&id=42")},
      {"no query", podcast("https://media.example.fm/ep42.mp3"), episode("https://media.example.fm/ep42.mp3")},
      {"measurement prefix and query",
       podcast("https://dts.example.net/redirect.mp3/media.example.fm/ep42.mp3?awCollectionId=7&amp;awEpisodeId=42"),
       episode("https://dts.example.net/redirect.mp3/media.example.fm/ep42.mp3?awCollectionId=7&awEpisodeId=42")},
      {"fragment", podcast("https://media.example.fm/ep42.m4a#t=0"), episode("https://media.example.fm/ep42.m4a#t=0")},
      {"type only in the query", podcast("https://media.example.fm/play?file=ep42.mp3"), episode("")},
  };
  ExpectStoredShapes(cases);
}

// Every form of date publishers write, each naming 09:00 UTC on the fixture's day: stored as 10:00 on the
// machine one hour east of UTC, never as the current time nor as local time.
TEST_F(FeedShapeTest, DatesAreStoredAsTheInstantThePublisherMeant) {
  struct DateForm {
    const char* shape;
    const char* pubDate;
  };
  // Worked examples: "14:30:00 +0530" is 09:00 UTC, and "Fri, 11 Dec 2026 23:00:00 HST", ten hours
  // behind, is 09:00 on the 12th. "GMT+2" and "UTC+02:00" are read as two hours ahead, like
  // "+0200". "IST" is India's +05:30 and "CST" the North American zone six hours behind.
  const DateForm forms[] = {
      {"RFC 822 with GMT", "Sat, 12 Dec 2026 09:00:00 GMT"},
      {"offset behind GMT", "Sat, 12 Dec 2026 11:00:00 GMT+2"},
      {"offset with a colon behind UTC", "Sat, 12 Dec 2026 11:00:00 UTC+02:00"},
      {"offset with the zone's name as a comment", "Sat, 12 Dec 2026 11:00:00 +0200 (CEST)"},
      {"half-hour offset", "Sat, 12 Dec 2026 14:30:00 +0530"},
      {"half-hour offset with a colon", "Sat, 12 Dec 2026 14:30:00 +05:30"},
      {"UT", "Sat, 12 Dec 2026 09:00:00 UT"},
      {"UTC", "Sat, 12 Dec 2026 09:00:00 UTC"},
      {"BST", "Sat, 12 Dec 2026 10:00:00 BST"},
      {"CET", "Sat, 12 Dec 2026 10:00:00 CET"},
      {"CEST", "Sat, 12 Dec 2026 11:00:00 CEST"},
      {"EET", "Sat, 12 Dec 2026 11:00:00 EET"},
      {"EEST", "Sat, 12 Dec 2026 12:00:00 EEST"},
      {"MSK", "Sat, 12 Dec 2026 12:00:00 MSK"},
      {"IST, India's", "Sat, 12 Dec 2026 14:30:00 IST"},
      {"JST", "Sat, 12 Dec 2026 18:00:00 JST"},
      {"KST", "Sat, 12 Dec 2026 18:00:00 KST"},
      {"AEST", "Sat, 12 Dec 2026 19:00:00 AEST"},
      {"AEDT", "Sat, 12 Dec 2026 20:00:00 AEDT"},
      {"NZST", "Sat, 12 Dec 2026 21:00:00 NZST"},
      {"NZDT", "Sat, 12 Dec 2026 22:00:00 NZDT"},
      {"HST", "Fri, 11 Dec 2026 23:00:00 HST"},
      {"AKST", "Sat, 12 Dec 2026 00:00:00 AKST"},
      {"PST", "Sat, 12 Dec 2026 01:00:00 PST"},
      {"MDT", "Sat, 12 Dec 2026 03:00:00 MDT"},
      {"CST", "Sat, 12 Dec 2026 03:00:00 CST"},
      {"EST", "Sat, 12 Dec 2026 04:00:00 EST"},
      {"AST", "Sat, 12 Dec 2026 05:00:00 AST"},
      {"NST", "Sat, 12 Dec 2026 05:30:00 NST"},
      {"ISO 8601 in UTC", "2026-12-12T09:00:00Z"},
      {"ISO 8601 with an offset", "2026-12-12T11:00:00+02:00"},
      {"ISO 8601 with a blank and fractions", "2026-12-12 04:00:00.000 -0500"},
      {"full weekday", "Saturday, 12 Dec 2026 09:00:00 GMT"},
      {"full month", "Sat, 12 December 2026 09:00:00 GMT"},
      {"lower-case weekday and month", "sat, 12 dec 2026 09:00:00 GMT"},
      {"upper-case weekday and month", "SAT, 12 DEC 2026 09:00:00 GMT"},
      {"no weekday", "12 Dec 2026 09:00:00 GMT"},
      {"one-digit hour, no seconds", "Sat, 12 Dec 2026 9:00 GMT"},
  };
  // Each form goes into the same one-item feed, so a row can fail only on its date.
  std::vector<ShapeCase> cases;
  for (const DateForm& form : forms) {
    cases.push_back({form.shape,
                     std::string("<rss version=\"2.0\"><channel><title>Dated</title><item><title>Story</title>"
                                 "<link>https://news.example/story</link><pubDate>") +
                         form.pubDate + "</pubDate><description>Text</description></item></channel></rss>",
                     {"Dated", "Story", "https://news.example/story", "12/12/2026 10:00:00", "Text", ""}});
  }
  ExpectStoredShapes(cases);
}

// A microblog server's RSS, whose posts have no title.
std::string MicroblogFeed(const std::string& item) {
  // The channel is titled "Alice", which posted() expects; each item is passed in whole.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
         "xmlns:webfeeds=\"http://webfeeds.org/rss/1.0\" "
         "xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>Alice</title>"
         "<description>Public posts from @alice@social.example</description><link>https://social.example/@alice</link>"
         "<lastBuildDate>Sat, 12 Dec 2026 09:00:00 +0000</lastBuildDate><generator>Microblog 4.2</generator>" +
         item + "</channel></rss>";
}

// The default link of an untitled post, and the title it falls back to when it has no text.
constexpr std::string_view kPostLink = "https://social.example/@alice/113";

// The text repeated count times.
std::string Repeated(std::string_view text, std::size_t count) {
  std::string repeated;
  for (std::size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Untitled items show the start of their text, or their address, so that there is something to click; a cut
// never parts what a reader sees as one character, and a title that shows nothing counts as none. The
// publisher's titles stay as they are.
TEST_F(FeedShapeTest, UntitledItemsAreTitledByTheStartOfTheirText) {
  // A post with a paragraph, a hashtag link and an image. imageOnly, below it, has no description
  // at all.
  const std::string post =
      "<item><guid isPermaLink=\"true\">https://social.example/@alice/111</guid>"
      "<link>https://social.example/@alice/111</link><pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate>"
      "<description>&lt;p&gt;Release day! The new version brings faster sync, offline reading and a dark theme "
      "&lt;a href=\"https://social.example/tags/release\" class=\"mention hashtag\" rel=\"tag\"&gt;#&lt;span&gt;"
      "release&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;</description>"
      "<media:content url=\"https://files.social.example/1.png\" type=\"image/png\" medium=\"image\"/></item>";
  const std::string imageOnly =
      "<item><guid isPermaLink=\"true\">https://social.example/@alice/112</guid>"
      "<link>https://social.example/@alice/112</link><pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate>"
      "<media:content url=\"https://files.social.example/2.png\" type=\"image/png\" medium=\"image\"/></item>";
  // The stored description: the hashtag link keeps its href but loses its class and rel.
  const std::string releaseText =
      "<p>Release day! The new version brings faster sync, offline reading and a dark theme <a "
      "href=\"https://social.example/tags/release\">#<span>release</span></a></p>";
  // The description element is left out entirely when the text is empty.
  const auto untitledPost = [](const std::string& description, std::string_view link = kPostLink) {
    return "<item><link>" + std::string(link) + "</link><pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate>" +
           (description.empty() ? "" : "<description>" + description + "</description>") + "</item>";
  };
  const auto posted = [](std::string title, std::string description, std::string_view link = kPostLink) {
    return StoredShape{"Alice", std::move(title), std::string(link), "12/12/2026 10:00:00", std::move(description), ""};
  };
  // A 1000-character query makes the address far longer than the 80 characters a title keeps.
  const std::string longLink = "https://social.example/@alice/113?ref=" + std::string(1'000, 'a');
  // A title keeps at most 80 characters. "Release day! … a dark" is 75 because a cut at 80 would
  // fall inside "theme", so it backs to the last whole word. In the emoji rows a cut at 80 code
  // points would split a cluster. 78 characters plus a three-code-point joined emoji keep 78; 79
  // plus a two-code-point emoji, or a letter and its accent, keep 79. "x" with 40 two-code-point
  // flags keeps 39 flags.
  const std::vector<ShapeCase> cases = {
      {"microblog post",
       MicroblogFeed(post),
       {"Alice", "Release day! The new version brings faster sync, offline reading and a dark\xE2\x80\xA6",
        "https://social.example/@alice/111", "12/12/2026 10:00:00", releaseText, ""}},
      {"microblog post without text",
       MicroblogFeed(imageOnly),
       {"Alice", "https://social.example/@alice/112", "https://social.example/@alice/112", "12/12/2026 10:00:00", "",
        ""}},
      {"Atom entry with an empty title",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Notes</title><entry><title type=\"html\"></title>"
       "<link href=\"https://notes.example/1\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"html\">&lt;p&gt;A short note&lt;/p&gt;</content></entry></feed>",
       {"Notes", "A short note", "https://notes.example/1", "12/12/2026 10:00:00", "<p>A short note</p>", ""}},
      {"post without text at a long address: the address cut as text is", MicroblogFeed(untitledPost("", longLink)),
       posted(longLink.substr(0, 80) + "\u2026", "", longLink)},
      {"cut within joined emoji",
       MicroblogFeed(untitledPost(Repeated("\u65B0", 78) + "\U0001F469\u200D\U0001F4BB\u3067\u3059")),
       posted(Repeated("\u65B0", 78) + "\u2026", Repeated("\u65B0", 78) + "\U0001F469\u200D\U0001F4BB\u3067\u3059")},
      {"cut between an emoji and its skin tone",
       MicroblogFeed(untitledPost(Repeated("\u65B0", 79) + "\U0001F44D\U0001F3FD")),
       posted(Repeated("\u65B0", 79) + "\u2026", Repeated("\u65B0", 79) + "\U0001F44D\U0001F3FD")},
      {"cut between an emoji and its variation selector",
       MicroblogFeed(untitledPost(Repeated("\u65B0", 79) + "\u2764\uFE0F")),
       posted(Repeated("\u65B0", 79) + "\u2026", Repeated("\u65B0", 79) + "\u2764\uFE0F")},
      {"cut within a flag", MicroblogFeed(untitledPost("x" + Repeated("\U0001F1EB\U0001F1F7", 40))),
       posted("x" + Repeated("\U0001F1EB\U0001F1F7", 39) + "\u2026", "x" + Repeated("\U0001F1EB\U0001F1F7", 40))},
      {"cut between a letter and its accent", MicroblogFeed(untitledPost(Repeated("\u65B0", 79) + "e\u0301")),
       posted(Repeated("\u65B0", 79) + "\u2026", Repeated("\u65B0", 79) + "e\u0301")},
      {"text of only zero-width and no-break spaces",
       MicroblogFeed(untitledPost("&lt;p&gt;&amp;#8203;&amp;#8239;&amp;nbsp;&amp;#65279;&lt;/p&gt;")),
       posted(std::string(kPostLink), "<p>\u200B\u202F\u00A0\uFEFF</p>")},
      {"publisher's title of only no-break and zero-width spaces",
       MicroblogFeed("<item><title>&#160;&#8203;</title><link>https://social.example/@alice/113</link>"
                     "<pubDate>Sat, 12 Dec 2026 09:00:00 +0000</pubDate><description>Morning</description></item>"),
       posted("Morning", "Morning")},
      {"text with a direction override left open",
       MicroblogFeed(untitledPost("&lt;p&gt;Invoice &amp;#x202E;fdp.exe&lt;/p&gt;")),
       posted("Invoice fdp.exe", "<p>Invoice \u202Efdp.exe</p>")},
  };
  ExpectStoredShapes(cases);
}

// The ticker shows an untitled post by its text and follows its link.
TEST_F(FeedShapeTest, UntitledItemMakesATickerLineOfItsText) {
  // Five hours and ten articles, the settings given both to the target and to the cycle.
  const TickerSettings ticker{.hours = 5, .articles = 10};
  FeedBodyTarget target;
  target.articleFile = folder_ / "feed.xml";
  // Naming ticker settings in the target puts the stored items into the form TickerCycle takes.
  target.tickerLines = ticker;
  const StoredFeedBody result =
      StoreFeedBody(DecodeFeedBody(MicroblogFeed(
                        "<item><link>https://social.example/@alice/113</link>"
                        "<pubDate>Sat, 12 Dec 2026 11:30:00 +0000</pubDate>"
                        "<description>&lt;p&gt;Coffee &amp;amp; code this morning&lt;/p&gt;</description></item>")),
                    std::move(target), dates_, RealDisk());
  ASSERT_EQ(result.fault, FeedBodyFault::None) << result.message;
  // The cycle is fed only this feed's items, at index 0.
  TickerCycle cycle(ticker, nullptr);
  cycle.AddFeed(result.stored.items, 0);
  // The line carries the post's text as the ticker shows it, with the doubly escaped "&amp;amp;"
  // now a plain "&", followed by its link.
  EXPECT_EQ(cycle.lines(),
            std::vector<std::string>{"|T0|Coffee & code this morning|H0|https://social.example/@alice/113|"});
}

// A title shows every character its publisher wrote as text. An Atom title of no type or of type text is text
// through and through; in RSS titles and Atom titles of type html the tags of HTML elements are markup, dropped
// with their text kept, and any other "<" is text. The channel's title is stored as text, an item's as the HTML
// the page shows, where nothing in a title is an element.
TEST_F(FeedShapeTest, TitlesKeepTheTextThatOnlyLooksLikeMarkup) {
  // The same title element serves both the feed and the entry, so each row checks the channel's
  // text form and the item's HTML form of one title.
  const auto atom = [](std::string_view titleElement) {
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\">" + std::string(titleElement) + "<entry>" +
           std::string(titleElement) +
           "<link href=\"https://news.example/1\"/><updated>2026-12-12T09:00:00Z</updated>"
           "<content type=\"html\">Notes</content></entry></feed>";
  };
  // Every row shares the link, date and description; only the two titles differ.
  const auto stored = [](std::string channel, std::string title) {
    return StoredShape{std::move(channel),    std::move(title), "https://news.example/1",
                       "12/12/2026 10:00:00", "Notes",          ""};
  };
  // In the formula row, "$1&lt;p&lt;\infty$" stores as "$1&lt;p<\infty$": the "<" before the
  // letter p stays escaped so that it can never open an element, while the one before "\" needs no
  // escape. The type-text row decodes once: "a &amp;amp; b" gives the channel "a &amp; b".
  const std::vector<ShapeCase> cases = {
      {"RSS title with a comparison", Rss("", "if x&lt;y then", "Notes"), stored("if x<y then", "if x&lt;y then")},
      {"RSS title with a type's brackets", Rss("", "std::vector&lt;bool&gt; in C++26", "Notes"),
       stored("std::vector<bool> in C++26", "std::vector&lt;bool> in C++26")},
      {"RSS title with an HTML element and a comparison", Rss("", "&lt;b&gt;Bold&lt;/b&gt; if x&lt;y", "Notes"),
       stored("Bold if x<y", "Bold if x&lt;y")},
      {"preprint server's RSS 1.0 title with formulas",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel rdf:about=\"https://preprints.example/rss/math.AP\">"
       "<title>math.AP updates</title><link>https://preprints.example/list/math.AP</link><items><rdf:Seq>"
       "<rdf:li rdf:resource=\"https://preprints.example/abs/2612.01234\"/></rdf:Seq></items></channel>"
       "<item rdf:about=\"https://preprints.example/abs/2612.01234\"><title>Harmonic measure with "
       "$1&lt;p&lt;\\infty$ in Lipschitz domains. (arXiv:2612.01234v1 [math.AP])</title>"
       "<link>https://preprints.example/abs/2612.01234</link><description>&lt;p&gt;We prove&lt;/p&gt;</description>"
       "<dc:creator>A. Author</dc:creator><dc:date>2026-12-12T09:00:00+00:00</dc:date></item></rdf:RDF>",
       {"math.AP updates",
        "Harmonic measure with $1&lt;p<\\infty$ in Lipschitz domains. (arXiv:2612.01234v1 [math.AP])",
        "https://preprints.example/abs/2612.01234", "12/12/2026 10:00:00", "<p>We prove</p>", ""}},
      {"link aggregator's Atom title", atom("<title>Why is std::vector&lt;bool&gt; still a thing?</title>"),
       stored("Why is std::vector<bool> still a thing?", "Why is std::vector&lt;bool> still a thing?")},
      {"code host's release title", atom("<title>v2.1.0: escape \"&lt;/script&gt;\" in to_html()</title>"),
       stored("v2.1.0: escape \"</script>\" in to_html()", "v2.1.0: escape \"&lt;/script>\" in to_html()")},
      {"Atom title of no type naming HTML elements", atom("<title>&lt;b&gt;Bold&lt;/b&gt; claims</title>"),
       stored("<b>Bold</b> claims", "&lt;b>Bold&lt;/b> claims")},
      {"Atom title of type text decoded once", atom("<title type=\"text\">a &amp;amp; b</title>"),
       stored("a &amp; b", "a &amp;amp; b")},
      {"Atom title of no type with references HTML reads without their \";\"",
       atom("<title>&amp;copy and &amp;#169 as written</title>"),
       stored("&copy and &#169 as written", "&amp;copy and &amp;#169 as written")},
      {"Atom title of no type with a reference only HTML declares", atom("<title>Wait&hellip; what?</title>"),
       stored("Wait\u2026 what?", "Wait&hellip; what?")},
      {"Atom title of type html with a comparison",
       atom("<title type=\"html\">x &amp;lt;y &lt;i&gt;now&lt;/i&gt;</title>"), stored("x <y now", "x &lt;y now")},
  };
  // The title must sit whole inside one <bdi>, and no string that would open an element may appear
  // anywhere on the page.
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(StoreAndRead(c.body), c.expected) << c.shape;
    const std::string page = StoredHeadlinePage();
    EXPECT_NE(page.find("<bdi>" + c.expected.title + "</bdi>"), std::string::npos) << c.shape << "\n" << page;
    for (const char* element : {"<script", "<bool", "<y", "<p<", "<b>", "<i>"})
      EXPECT_EQ(page.find(element), std::string::npos) << c.shape << ": " << element << "\n" << page;
  }
}

// Titles holding direction controls: those that pair with nothing go as the feed is stored, so that the title
// reads in its own order; paired ones and right-to-left writing stay as written. Controls are named as
// direction_names.h names them.
TEST_F(FeedShapeTest, TitlesLoseTheDirectionControlsThatPairWithNothing) {
  using testing::Named;
  using testing::Spelled;
  // Spelled is applied to the whole body, so names such as <RLO> in a title are written into the
  // feed as the controls they name.
  const auto rss = [](std::string_view channel, std::string_view title) {
    return Spelled("<rss version=\"2.0\"><channel><title>" + std::string(channel) + "</title><item><title>" +
                   std::string(title) +
                   "</title><link>https://files.example/1</link><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate>"
                   "<description>Notes</description></item></channel></rss>");
  };
  // The expected shape goes through Spelled too, so stored and expected titles compare control for
  // control.
  const auto stored = [](std::string_view channel, std::string_view title) {
    return testing::StoredShape{Spelled(channel),      Spelled(title), "https://files.example/1",
                                "12/12/2026 10:00:00", "Notes",        ""};
  };
  // "safe<RLO>gpj.exe" has an override with no pop, so the override goes; with <PDF> after "gpj"
  // the pair stays. An override written as an XML reference, as a doubly escaped reference, or
  // inside CDATA markup is dropped all the same. Stray pops with nothing to close go too.
  const std::vector<ShapeCase> cases = {
      {"override left open", rss("Files", "safe<RLO>gpj.exe"), stored("Files", "safegpj.exe")},
      {"override closed", rss("Files", "safe<RLO>gpj<PDF>.exe"), stored("Files", "safe<RLO>gpj<PDF>.exe")},
      {"isolate pair", rss("Files", "Re: <FSI>\u05E9\u05DC\u05D5\u05DD<PDI> (2)"),
       stored("Files", "Re: <FSI>\u05E9\u05DC\u05D5\u05DD<PDI> (2)")},
      {"stray pops", rss("Files", "a<PDF>b<PDI>c"), stored("Files", "abc")},
      {"Hebrew", rss("\u05D7\u05D3\u05E9\u05D5\u05EA", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
       stored("\u05D7\u05D3\u05E9\u05D5\u05EA", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")},
      {"Arabic with a number", rss("\u0623\u062E\u0628\u0627\u0631", "\u0645\u0631\u062D\u0628\u0627 2026"),
       stored("\u0623\u062E\u0628\u0627\u0631", "\u0645\u0631\u062D\u0628\u0627 2026")},
      {"override as an XML reference", rss("Files", "safe&#x202E;gpj.exe"), stored("Files", "safegpj.exe")},
      {"override as a reference in the title's HTML", rss("Files", "safe&amp;#8238;gpj.exe"),
       stored("Files", "safegpj.exe")},
      {"override in markup", rss("Files", "<![CDATA[<b>safe<RLO>gpj</b>.exe]]>"), stored("Files", "safegpj.exe")},
      {"channel title left open", rss("Bidi<RLO>lmth.exe", "Post"), stored("Bidilmth.exe", "Post")},
  };
  for (const ShapeCase& c : cases) {
    const testing::StoredShape shape = StoreAndRead(c.body);
    // Named prints the stored titles with their controls named, so a failure shows which controls
    // survived.
    EXPECT_EQ(shape, c.expected) << c.shape << ": stored channel \"" << Named(shape.channelTitle) << "\", title \""
                                 << Named(shape.title) << "\"";
  }
  // Subscribing names the new feed after the channel title as it is stored.
  FeedBodyTarget target;
  target.articleFile = folder_ / "subscribed.xml";
  // Asks for the stored channel title to come back in the result, which is checked alone without a
  // full shape.
  target.readChannelTitle = true;
  EXPECT_EQ(Named(StoreFeedBody(DecodeFeedBody(rss("Bidi<RLO>lmth.exe", "Post")), std::move(target), dates_, RealDisk())
                      .channelTitle),
            "Bidilmth.exe");
}

// Every encoding the converter knows is read as the publisher wrote it: declared, or named by the answer's
// Content-Type when the body names none, a wide one too; bytes under ISO-8859-1 and US-ASCII as windows-1252, and
// C1 controls, written as references or carried over, as the windows-1252 characters of their bytes; bytes under
// the base labels of the CJK encodings as the Windows supersets their publishers' systems write. An unknown
// encoding is refused; a byte sequence invalid in its encoding stands as one U+FFFD, the text after it in step.
TEST_F(FeedShapeTest, FeedsInEveryEncodingStoreTheTextTheirPublishersWrote) {
  // A feed in a wide form with neither mark nor declaration, which only the answer's charset names.
  const std::u16string wide = Rss16(u"Zhong 中文 café", u"мир");
  // Shared by every row whose wide encoding only the answer names.
  const StoredShape wideStored = Stored("Zhong 中文 café", "мир");
  // A row's fourth field is the answer's Content-Type charset. A declaration wins over it, as the
  // KOI8-R row shows. An unknown encoding is reported in the channel-title field with the rest
  // empty. Each invalid sequence, however many bytes it spans, stands as one U+FFFD.
  const std::vector<ShapeCase> cases = {
      {"Cyrillic, windows-1251",
       Rss(Declaring("windows-1251"), "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xED\xFF",
           "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"),
       Stored("Новости дня", "Привет, мир")},
      {"Cyrillic, KOI8-R",
       Rss(Declaring("KOI8-R"), "\xF0\xCF\xC7\xCF\xC4\xC1 \xD7 \xED\xCF\xD3\xCB\xD7\xC5",
           "\xF3\xCF\xCC\xCE\xC5\xDE\xCE\xCF"),
       Stored("Погода в Москве", "Солнечно")},
      {"Greek, ISO-8859-7",
       Rss(Declaring("ISO-8859-7"), "\xC5\xE9\xE4\xDE\xF3\xE5\xE9\xF2",
           "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5"),
       Stored("Ειδήσεις", "Καλημέρα κόσμε")},
      {"Central European, ISO-8859-2",
       Rss(Declaring("iso-8859-2"), "Wiadomo\xB6\x63i z \xA3odzi", "\xAElu\xBBou\xE8k\xFD k\xF9\xF2"),
       Stored("Wiadomości z Łodzi", "Žluťoučký kůň")},
      {"Arabic, windows-1256",
       Rss(Declaring("windows-1256"), "\xC3\xCE\xC8\xC7\xD1 \xC7\xE1\xED\xE6\xE3", "\xE3\xD1\xCD\xC8\xC7"),
       Stored("أخبار اليوم", "مرحبا")},
      {"Japanese, Shift_JIS",
       Rss(Declaring("Shift_JIS"), "\x83j\x83\x85\x81[\x83X\x91\xAC\x95\xF1",
           "\x93\x8C\x8B\x9E\x82\xCD\x90\xB0\x82\xEA"),
       Stored("ニュース速報", "東京は晴れ")},
      {"Japanese, EUC-JP",
       Rss(Declaring("EUC-JP"), "\xC5\xB7\xB5\xA4\xCD\xBD\xCA\xF3", "\xC2\xE7\xBA\xE5\xA4\xCF\xB1\xAB"),
       Stored("天気予報", "大阪は雨")},
      {"Chinese, GB2312",
       Rss(Declaring("gb2312"), "\xBD\xF1\xC8\xD5\xD0\xC2\xCE\xC5", "\xB1\xB1\xBE\xA9\xCC\xEC\xC6\xF8"),
       Stored("今日新闻", "北京天气")},
      {"Chinese, GBK", Rss(Declaring("GBK"), "\xB7\xB1\xF3w\xD7\xD6", "\xB1\xB1\xBE\xA9"), Stored("繁體字", "北京")},
      {"Chinese, GB18030", Rss(Declaring("GB18030"), "\xB1\xED\xC7\xE9\x94\x39\xFC\x36", "\xBD\xF1\xC8\xD5"),
       Stored("表情😀", "今日")},
      {"Chinese, Big5", Rss(Declaring("big5"), "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5", "\xBBO\xA5_\xA4\xD1\xAE\xF0"),
       Stored("繁體中文", "臺北天氣")},
      {"Korean, EUC-KR",
       Rss(Declaring("euc-kr"), "\xBF\xC0\xB4\xC3\xC0\xC7 \xB4\xBA\xBD\xBA", "\xBC\xAD\xBF\xEF \xB3\xAF\xBE\xBE"),
       Stored("오늘의 뉴스", "서울 날씨")},
      {"windows-1252 bytes under ISO-8859-1",
       Rss(Declaring("ISO-8859-1"), "\x93Smart\x94 \x80 5", "It\x92s the editor\x92s choice \x97 really"),
       Stored("“Smart” € 5", "It’s the editor’s choice — really")},
      {"windows-1252 bytes under US-ASCII",
       Rss(Declaring("US-ASCII"), "\x93Smart\x94 \x80 5", "It\x92s the editor\x92s choice \x97 really"),
       Stored("“Smart” € 5", "It’s the editor’s choice — really")},
      {"windows-1252 characters written as references to C1 controls",
       Rss(Declaring("UTF-8"), "&#147;Smart&#148; &#128; 5", "don&#146;t &#151; &#129;gone"),
       Stored("“Smart” € 5", "don’t — gone")},
      {"windows-1252 bytes carried into UTF-8 as C1 controls", Rss("", "\xC2\x93Smart\xC2\x94", "don\xC2\x92t"),
       Stored("“Smart”", "don’t")},
      {"the Content-Type's charset for a body that names none", Rss("", "\xCD\xEE\xE2\xEE\xF1\xF2\xE8", "\xEC\xE8\xF0"),
       Stored("Новости", "мир"), "windows-1251"},
      {"the declaration before the Content-Type's charset",
       Rss(Declaring("KOI8-R"), "\xF3\xCF\xCC\xCE\xC5\xDE\xCE\xCF", "\xF3\xCF\xCC\xCE\xC5\xDE\xCE\xCF"),
       Stored("Солнечно", "Солнечно"), "windows-1251"},
      {"UTF-16 with its mark",
       Utf16LittleEndian(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Rss16(u"Новости", u"мир")),
       Stored("Новости", "мир")},
      {"an unknown encoding",
       Rss(Declaring("x-klingon"), "a", "b"),
       {"refused: The feed's encoding \"x-klingon\" cannot be read", "", "", "", "", ""}},
      {"bytes invalid in UTF-8", Rss("", "Caf\xE9 \xE2\x82 au lait", "na\xEFve"),
       Stored("Caf\uFFFD \uFFFD au lait", "na\uFFFDve")},
      {"bytes invalid in Shift_JIS", Rss(Declaring("Shift_JIS"), "\x83j\xFF\x83X", "\x83"),
       Stored("ニ\uFFFDス", "\uFFFD")},
      {"windows-31J characters under Shift_JIS",
       Rss(Declaring("Shift_JIS"), "\xEE\xE0\x8B\xB4\x82\xCC\x83\x81\x83\x82\x87\x40", "\x87\x40\x87\x41"),
       Stored("髙橋のメモ①", "①②")},
      {"a two-byte character invalid in windows-31J",
       Rss(Declaring("Shift_JIS"), "\x85\x9F\x83j\x83\x85\x81[\x83X", "x"), Stored("\uFFFDニュース", "x")},
      {"GBK characters under GB2312",
       Rss(Declaring("gb2312"), "\xB4\xFA\xB1\xED\xD5\xC5\x86\xB4\xA3\xBA\xBD\xA8\xD2\xE9", "\x86\xB4"),
       Stored("代表张喆：建议", "喆")},
      {"GB18030 characters and the Windows euro sign under GBK",
       Rss(Declaring("GBK"), "\xB1\xED\xC7\xE9\x94\x39\xFC\x36", "\x80 5"), Stored("表情😀", "€ 5")},
      {"windows-949 syllables under EUC-KR", Rss(Declaring("EUC-KR"), "\x8C\x63\xBE\xE7\xB2\xE1", "\x8C\x63"),
       Stored("똠양꿍", "똠")},
      {"Hong Kong characters under Big5", Rss(Declaring("Big5"), "\x9D\xF8\x9D\xCF", "\x88\x62"),
       Stored("啲嘢", "\u00CA\u0304")},
      {"UTF-16LE named by the answer", Wide(wide, 2, false), wideStored, "utf-16le"},
      {"UTF-16BE named by the answer", Wide(wide, 2, true), wideStored, "UTF-16BE"},
      {"UTF-16 named by the answer, little-endian", Wide(wide, 2, false), wideStored, "utf-16"},
      {"UTF-16 named by the answer, big-endian", Wide(wide, 2, true), wideStored, "utf-16"},
      {"UTF-32LE named by the answer", Wide(u"\n" + wide, 4, false), wideStored, "utf-32le"},
      {"UTF-32 named by the answer, big-endian", Wide(u"\n" + wide, 4, true), wideStored, "utf-32"},
  };
  // Every row is stored and compared with its expected shape.
  ExpectStoredShapes(cases);
}

// The decoded text is held to the limit its body had: a feed whose encoding makes more of its bytes than that is
// refused, and the stored file stays as it was.
TEST_F(FeedShapeTest, AFeedWhoseTextPassesItsLimitIsRefused) {
  // TSCII writes up to four Tamil letters with one byte: 0x82 is "ஸ்ரீ", twelve bytes in UTF-8.
  const std::string tamil = Rss(Declaring("TSCII"), "Tamil", std::string(100, '\x82'));
  // What the description must read: each of the hundred bytes as the twelve UTF-8 bytes named
  // above, 1200 bytes in all.
  std::string letters;
  for (int i = 0; i < 100; ++i) letters += "ஸ்ரீ";
  // The third argument is the byte limit; at 4096 the 1200 bytes of description fit.
  EXPECT_EQ(StoreAndRead(tamil, {}, 4096), Stored("Tamil", letters));
  // The file as stored under the wider limit, kept for comparison after the refusal.
  const std::string stored = folder_.Read("feed.xml");
  // At 1024 the same body is refused, with the message in the channel-title field; the file read
  // again below must be unchanged.
  EXPECT_EQ(StoreAndRead(tamil, {}, 1024).channelTitle,
            "refused: The feed's text, read as \"TSCII\", is larger than 1 KiB");
  EXPECT_EQ(folder_.Read("feed.xml"), stored);
}

// A character XML allows nowhere, raw in a title or description, is dropped; the feed stores.
TEST_F(FeedShapeTest, ControlCharactersInTitlesAndDescriptionsAreDropped) {
  // A tab is one of the characters XML allows, so it stays as a blank rather than being dropped.
  // In "\x0E\x66orm" the f is itself written as an escape, because a hex escape would otherwise
  // take a following "f" as one of its digits.
  const std::vector<ShapeCase> cases = {
      {"C0 controls", Rss(Declaring("UTF-8"), "Bad\x01 \x08news\x0B", "Tab\tkept\x0C, \x0E\x66orm\x1F feed"),
       Stored("Bad news", "Tab kept, form feed")},
      {"U+FFFE and U+FFFF", Rss("", "Not\xEF\xBF\xBE a\xEF\xBF\xBF character", "\xEF\xBF\xBFnone"),
       Stored("Not a character", "none")},
      {"a control in a legacy encoding", Rss(Declaring("windows-1251"), "\xCD\x01\xEE", "\x1B\xE4"), Stored("Но", "д")},
  };
  ExpectStoredShapes(cases);
}

// A feed that does not parse says where and why, as the parser found it in the feed's text.
TEST_F(FeedShapeTest, AFeedThatDoesNotParseSaysWhereAndWhy) {
  // The bodies carry line breaks so that the reported position names a line: the mismatched "</b>"
  // sits on the third.
  const std::vector<ShapeCase> cases = {
      {"an item that does not parse",
       "<rss version=\"2.0\"><channel><title>T</title>\n<item><title>A</title>\n"
       "<description><![CDATA[kept]]></b></description></item>\n</channel></rss>",
       {"refused: The feed does not parse: Line: 3 Col: 33 Error: Mismatched end tag: Start tag = \"description\" "
        "End tag = \"b\"",
        "", "", "", "", ""}},
      {"no items and a broken channel",
       "<rss version=\"2.0\"><channel>\n<title>T</titel>\n</channel></rss>",
       {"refused: The feed does not parse: Line: 2 Col: 16 Error: Mismatched end tag: Start tag = \"title\" End tag "
        "= \"titel\"",
        "", "", "", "", ""}},
  };
  ExpectStoredShapes(cases);
}

// An RSS 1.0 channel names its image by reference; the page's header shows the image element it names, or the
// channel's title beside the reader's icon when the feed has no such image.
TEST_F(FeedShapeTest, RssOneChannelsShowTheImageTheyNameByReference) {
  // The reference goes inside the channel, and the image, if any, follows the channel as its
  // sibling.
  const auto preprints = [](std::string_view reference, std::string_view image) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
           "<channel rdf:about=\"https://preprints.example/rss/math\"><title>math updates</title>"
           "<link>https://preprints.example/list/math</link><description>New preprints</description>" +
           std::string(reference) +
           "<items><rdf:Seq><rdf:li rdf:resource=\"https://preprints.example/abs/1\"/></rdf:Seq></items></channel>" +
           std::string(image) +
           "<item rdf:about=\"https://preprints.example/abs/1\"><title>Sobolev spaces</title>"
           "<link>https://preprints.example/abs/1</link><description>Abstract</description></item></rdf:RDF>";
  };
  // An image whose rdf:about matches the reference that the first two rows write.
  const std::string logo =
      "<image rdf:about=\"https://preprints.example/logo.png\"><title>Preprints</title>"
      "<url>https://preprints.example/logo.png</url><link>https://preprints.example/</link></image>";
  // The expected run of the page from the channel's title cell to the header image's link.
  const auto header = [](std::string_view title, std::string_view link, std::string_view url) {
    return "<strong><bdi>" + std::string(title) +
           "</bdi></strong></td><td align=\"right\" valign=\"bottom\"><a href=\"" + std::string(link) +
           "\"><img class=\"feed-image\" src=\"" + std::string(url) + "\"";
  };
  // With a matching image the header shows that image's own title, link and address; otherwise it
  // shows the channel's title, "#" and the reader's icon.
  const struct {
    const char* shape;
    std::string body;
    std::string shown;
  } cases[] = {
      {"reference to the image beside the channel",
       preprints("<image rdf:resource=\"https://preprints.example/logo.png\" />", logo),
       header("Preprints", "https://preprints.example/", "https://preprints.example/logo.png")},
      {"reference written with an end tag",
       preprints("<image rdf:resource=\"https://preprints.example/logo.png\"></image>", logo),
       header("Preprints", "https://preprints.example/", "https://preprints.example/logo.png")},
      {"reference to another image than the one beside the channel",
       preprints("<image rdf:resource=\"https://preprints.example/other.png\"/>", logo),
       header("math updates", "#", "WendrelIcon.gif")},
      {"reference to an image the feed lacks",
       preprints("<image rdf:resource=\"https://preprints.example/logo.png\"/>", ""),
       header("math updates", "#", "WendrelIcon.gif")},
  };
  for (const auto& c : cases) {
    // The item is stored the same way in every row; only the header differs.
    EXPECT_EQ(StoreAndRead(c.body).title, "Sobolev spaces") << c.shape;
    std::string page = StoredHeadlinePage();
    // Line breaks are removed so that the header's run of cells can be found as one string.
    std::erase_if(page, [](char byte) { return byte == '\r' || byte == '\n'; });
    EXPECT_NE(page.find(c.shown), std::string::npos) << c.shape << "\n" << page;
  }
}

// A podcast's page links every episode's enclosure, wherever the episode stands in its row and whatever the
// episode beside it carries; only the second of a row that repeats the first's address leaves it out.
TEST_F(FeedShapeTest, EveryEpisodeWithAnEnclosureShowsItsLink) {
  // One item per entry, numbered from 1; an empty entry is an episode with no enclosure.
  const auto podcast = [](const std::vector<std::string>& enclosures) {
    std::string body = "<rss version=\"2.0\"><channel><title>Pod</title>";
    for (std::size_t i = 0; i < enclosures.size(); ++i) {
      body += "<item><title>Episode " + std::to_string(i + 1) + "</title><link>https://pod.example/" +
              std::to_string(i + 1) + "</link><pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate>";
      if (!enclosures[i].empty())
        body += "<enclosure url=\"https://pod.example/" + enclosures[i] + "\" length=\"1\" type=\"audio/mpeg\"/>";
      body += "</item>";
    }
    return body + "</channel></rss>";
  };
  // The enclosure addresses the page links, in page order.
  const auto linked = [](const std::string& page) {
    std::vector<std::string> names;
    static constexpr std::string_view kLink = "<a href=\"https://pod.example/";
    for (std::size_t at = page.find(kLink); at != std::string::npos; at = page.find(kLink, at + 1)) {
      const std::size_t from = at + kLink.size();
      const std::string name = page.substr(from, page.find('"', from) - from);
      if (name.ends_with(".mp3")) names.push_back(name);
    }
    return names;
  };
  const struct {
    const char* shape;
    std::vector<std::string> enclosures;
    // Only the row whose second episode repeats the first's address leaves an enclosure unlinked.
    std::vector<std::string> shown;
  } cases[] = {
      {"first episode without an enclosure", {"", "ep2.mp3"}, {"ep2.mp3"}},
      {"both with their own", {"ep1.mp3", "ep2.mp3"}, {"ep1.mp3", "ep2.mp3"}},
      {"second repeats the first's address", {"ep1.mp3", "ep1.mp3"}, {"ep1.mp3"}},
      {"second without, a later one with", {"ep1.mp3", "", "ep3.mp3"}, {"ep1.mp3", "ep3.mp3"}},
      {"neither of the first row, a later one with", {"", "", "ep3.mp3"}, {"ep3.mp3"}},
  };
  for (const auto& c : cases) {
    // Each row is stored and its page read before the next row.
    StoreAndRead(podcast(c.enclosures));
    const std::string page = StoredHeadlinePage();
    EXPECT_EQ(linked(page), c.shown) << c.shape << "\n" << page;
  }
}

// Dates as some publishers write them: a fraction of a second before the zone, a leap second, an Atom 0.3 date
// in RFC 822 form. Each is stored as the instant it names.
TEST_F(FeedShapeTest, UnusualDateFormsKeepTheirInstant) {
  const auto rss = [](std::string_view pubDate) {
    return "<rss version=\"2.0\"><channel><title>Dated</title><item><title>Story</title>"
           "<link>https://news.example/story</link><pubDate>" +
           std::string(pubDate) + "</pubDate><description>Text</description></item></channel></rss>";
  };
  // An Atom 0.3 entry whose date elements are passed in whole, so rows can use modified or issued.
  const auto atom03 = [](std::string_view dates) {
    return "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><title>Dated</title><entry><title>Story</title>"
           "<link rel=\"alternate\" type=\"text/html\" href=\"https://news.example/story\"/>" +
           std::string(dates) + "<content type=\"text/html\" mode=\"escaped\">Text</content></entry></feed>";
  };
  const auto stored = [](std::string pubDate) {
    return StoredShape{"Dated", "Story", "https://news.example/story", std::move(pubDate), "Text", ""};
  };
  // The leap second 23:59:60 GMT on the 11th stores as 00:59:59 on the 12th, which is 23:59:59 UTC
  // in the fixture's zone. ".5 -0500" at 04:00 is 09:00 UTC, the fraction dropped. "EST" in the
  // issued date is likewise five hours behind.
  const std::vector<ShapeCase> cases = {
      {"RFC 822 with milliseconds", rss("Sat, 12 Dec 2026 09:00:00.123 GMT"), stored("12/12/2026 10:00:00")},
      {"RFC 822 with milliseconds and an offset", rss("Sat, 12 Dec 2026 04:00:00.5 -0500"),
       stored("12/12/2026 10:00:00")},
      {"RFC 822 leap second", rss("Fri, 11 Dec 2026 23:59:60 GMT"), stored("12/12/2026 00:59:59")},
      {"ISO 8601 leap second", rss("2026-12-11T23:59:60Z"), stored("12/12/2026 00:59:59")},
      {"Atom 0.3 modified in RFC 822 form", atom03("<modified>Sat, 12 Dec 2026 09:00:00 GMT</modified>"),
       stored("12/12/2026 10:00:00")},
      {"Atom 0.3 issued in RFC 822 form", atom03("<issued>Sat, 12 Dec 2026 04:00:00 EST</issued>"),
       stored("12/12/2026 10:00:00")},
      {"Atom 0.3 modified in ISO 8601 form", atom03("<modified>2026-12-12T09:00:00Z</modified>"),
       stored("12/12/2026 10:00:00")},
  };
  ExpectStoredShapes(cases);
}

// An item dated ahead of the clock is new, not as old as its distance from now: it shows as less than an hour
// old and stays through a 48-hour age limit, when stored and when merged again, while a truly old one goes.
TEST_F(FeedShapeTest, ItemsDatedAheadAreNewAndKeptByTheAgeLimit) {
  const std::string body =
      "<rss version=\"2.0\"><channel><title>Ahead</title>"
      "<item><title>Ahead</title><link>https://news.example/ahead</link>"
      "<pubDate>Tue, 15 Dec 2026 12:00:00 GMT</pubDate></item>"
      "<item><title>Old</title><link>https://news.example/old</link>"
      "<pubDate>Thu, 10 Dec 2026 11:00:00 GMT</pubDate></item></channel></rss>";
  // The same body is stored twice into the same file, so the second pass also covers the items
  // merged from the first.
  for (const char* poll : {"first poll", "second poll"}) {
    FeedBodyTarget target;
    target.articleFile = folder_ / "feed.xml";
    // An age limit of 48 hours, with the normalising stale limit set to match.
    target.limit = {true, 48};
    target.normalise.staleLimitHours = 48;
    const StoredFeedBody result = StoreFeedBody(DecodeFeedBody(body), std::move(target), dates_, RealDisk());
    ASSERT_EQ(result.fault, FeedBodyFault::None) << poll << ": " << result.message;
    // Exactly one item on both passes: "Ahead" stays and "Old" is gone.
    ASSERT_EQ(result.stored.items.size(), 1u) << poll;
    EXPECT_EQ(result.stored.items[0].title, "Ahead") << poll;
    EXPECT_EQ(result.stored.items[0].ageText, kLessThanAnHourLabel) << poll;
  }
}

}  // namespace
}  // namespace wendrel::app
