#include "app/poll/feed_store_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/feed/feed_body_text.h"
#include "app/feed/feed_encoding.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/file_replace.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_data.h"
#include "tests/support/whole_document_route.h"

namespace wendrel::app {
namespace {

std::string Utf16Le(std::string_view ascii) {
  std::string text = "\xFF\xFE";
  for (char c : ascii) {
    text += c;
    text += '\0';
  }
  return text;
}

// The one judgement of a decoded body for every road that stores a feed: a feed root that opens and never ends is
// a body cut short, or, when its answer's declared length arrived whole, a feed sent unended.
TEST(FeedBodyTest, OnlyEndedRssRdfAndFeedDocumentsAreFeeds) {
  using enum FeedBodyVerdict;
  const struct {
    std::string body;
    FeedBodyVerdict verdict;
  } cases[] = {
      {"<rss version=\"2.0\"><channel/></rss>", Feed},
      {"<rss/>", Feed},
      {"<rdf:RDF xmlns:rdf=\"x\"><item/></rdf:RDF >\n<!-- served by x -->", Feed},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>a &nbsp; b</title></entry></feed>", Feed},
      {Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\"><channel/></rss>"), Feed},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<rss>", Cut},
      {"<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"<html>\">]><rss>", Cut},
      {"<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.xsl\"?><rdf:RDF xmlns:rdf=\"x\">", Cut},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>One</title></entry><entry><ti", Cut},
      {"<rss version=\"2.0\"><channel><item><title>x</title></item></channel></rs", Cut},
      {Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\">"), Cut},
      {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head></html>", NoFeed},
      {"<rssfeed><channel/></rssfeed>", NoFeed},
      {"<opml version=\"1.0\"><body/></opml>", NoFeed},
      {"", NoFeed},
      {"Service Unavailable", NoFeed},
      {"<?xml version=\"1.0\"?><!-- never closed <rss>", NoFeed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeFeedBody(DecodeFeedBody(c.body).text), c.verdict) << c.body;
    EXPECT_EQ(JudgeFeedBody(DecodeFeedBody(c.body).text, true), c.verdict == Cut ? Unended : c.verdict) << c.body;
  }
}

class StoreJobFileTest : public ::testing::Test {
 protected:
  // The article file as the job stores the body: the sheet's result handed over a part at a time.
  std::string StoreByJob(const std::string& body, bool archive, bool lengthDeclared = false) {
    StoreJob job{body, folder_ / "job.xml", {archive, std::nullopt}, {}, {}, DetectFeedEncoding(body), lengthDeclared};
    const StoreJobResult result = RunStoreJob(std::move(job), dates_, RealDisk());
    return result.status == FeedStatus::Stored ? folder_.Read("job.xml") : "status " + result.message;
  }

  // The article file as the sheet's markup of the whole document stores it, parsed again.
  std::string StoreByMarkup(const std::string& received, bool archive) {
    const FeedText decoded = DecodeFeedBody(received);
    const std::string& body = decoded.text;
    if (!decoded.encoding.readable)
      return "status The feed's encoding \"" + decoded.encoding.name + "\" cannot be read";
    if (JudgeFeedBody(body) == FeedBodyVerdict::NoFeed) return "status " + std::string(kNoFeedAnswerText);
    if (JudgeFeedBody(body) == FeedBodyVerdict::Cut) return "status " + std::string(kCutFeedText);
    FeedNormaliser normaliser(dates_, {});
    const std::string text = FeedTextOfBody(body);
    std::optional<std::string> document;
    try {
      document =
          testsupport::NewArticleDocument(normaliser.NormaliseFeedText(text).text(), testsupport::NormaliseBySheet);
    } catch (const std::exception& error) {
      return std::string("status ") + error.what();
    }
    if (!document || !MayStoreArticles(document->find("<item") != std::string::npos, text))
      return "status " + std::string(kUnparsableFeedText) + ": " + ParseError(text);
    testsupport::StoreArticleDocument(ArticleStore(dates_), *document, folder_ / "markup.xml", {archive, std::nullopt});
    return folder_.Read("markup.xml");
  }

  testing::FixedClock clock_{{2006, 12, 6, 12, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours{1}};
  FeedDates dates_{clock_, zone_};
  testsupport::TempFolder folder_;
};

// The tree must be stored exactly as its markup read back would be: white space runs, blank texts and
// characters beyond Latin-1 included, for a fresh file and for a merge into a stored one.
TEST_F(StoreJobFileTest, TheSheetTreeIsStoredByteForByteAsItsMarkup) {
  const std::string fixture =
      "<rss version=\"2.0\"><channel><title>  A \t\n title  </title>"
      "<item><title> &#13;Two\r\n  lines&#9;</title><description>   </description>"
      "<link>http://example.com/a</link><pubDate>Tue, 05 Dec 2006 10:03:07 GMT</pubDate></item>"
      "<item><title>\xE2\x82\xAC \xF0\x9F\x98\x80 &#xE9;</title><link>http://example.com/b</link>"
      "<enclosure url=\"http://example.com/a&#9;b.mp3\" type=\"audio/mpeg\" length=\"1\"/></item>"
      "</channel></rss>";
  std::vector<std::pair<std::string, std::string>> feeds = {{"fixture", fixture}};
  const std::filesystem::path corpus = std::filesystem::path(WENDREL_TESTDATA) / "feeds";
  WENDREL_NEED_TEST_DATA(corpus);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
    if (entry.is_regular_file()) feeds.emplace_back(entry.path().string(), ReadFileBytes(entry.path()));
  for (const auto& [name, body] : feeds) {
    for (bool archive : {false, true}) {
      // The second store of an archive merges into the first.
      for (int store = 0; store < (archive ? 2 : 1); ++store)
        EXPECT_EQ(StoreByJob(body, archive), StoreByMarkup(body, archive)) << name << " archive " << archive;
    }
    std::filesystem::remove(folder_ / "job.xml");
    std::filesystem::remove(folder_ / "markup.xml");
  }
}

// A feed of many items, big ones or tiny ones, goes to the store in parts; its file must be the one the whole
// document gives, fresh and merged, items the sheet finds in the channel's own lists included once, entities of
// the DTD in some parts' items only, and one without items must still parse.
TEST_F(StoreJobFileTest, AFeedInPartsIsStoredAsAWholeOneIs) {
  std::string items;
  for (int i = 0; items.size() < (1u << 20); ++i) {
    const std::string n = std::to_string(i);
    items += "<item><title> Story  " + n + (i % 200 == 0 ? " caf&eacute;" : "") +
             " \xE2\x82\xAC</title><link>http://example.com/" + n + "</link><description>&lt;p&gt;About " + n +
             "&lt;/p&gt;</description>"
             "<pubDate>Tue, 05 Dec 2006 10:03:07 GMT</pubDate></item>";
  }
  std::string tinyItems;
  for (int i = 0; i < kMaxArticleItems; ++i) tinyItems += "<item><title>" + std::to_string(i) + "</title></item>";
  const std::string channelItem = "<skipDays><item><title>Listed</title></item></skipDays>" + tinyItems.substr(0, 9000);
  for (const std::string& shape : {items, tinyItems, channelItem}) {
    const std::string body = "<rss version=\"2.0\"><channel><title>Big</title>" + shape + "</channel></rss>";
    for (bool archive : {false, true}) {
      for (int store = 0; store < (archive ? 2 : 1); ++store)
        EXPECT_EQ(StoreByJob(body, archive), StoreByMarkup(body, archive))
            << "archive " << archive << " body " << body.size();
    }
  }
  const std::string cutOff =
      "<rss version=\"2.0\"><channel><title>Big</title>" + std::string(1u << 20, 'x') + "<item><title>never closed";
  EXPECT_EQ(StoreByJob(cutOff, false), "status " + std::string(kCutFeedText));
  // The same body, all of the length its answer declared: sent so, it does not parse, and says where.
  EXPECT_EQ(StoreByJob(cutOff, false, true), "status " + std::string(kUnparsableFeedText) + ": " + ParseError(cutOff));
  const std::string noItemsBroken =
      "<rss version=\"2.0\"><channel><title>Big &undeclared;</title>" + std::string(1u << 20, 'x') + "</channel></rss>";
  EXPECT_EQ(StoreByJob(noItemsBroken, false),
            "status " + std::string(kUnparsableFeedText) +
                ": Line: 1 Col: 52 Error: Reference to undeclared entity: undeclared");
}

// An item that does not parse, far down a feed that comes in parts, refuses the whole feed once earlier parts
// have gone to the store: the stored file stays as it was and no half-written file is left.
TEST_F(StoreJobFileTest, APartThatDoesNotParseLeavesTheStoredFileAsItWas) {
  std::string body = "<rss version=\"2.0\"><channel><title>Many</title>";
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    body += "<item><title>Story " + n + "</title><link>http://example.com/" + n + "</link>" +
            (i == 900 ? "<description><![CDATA[kept]]></b></description>" : "") + "</item>";
  }
  body += "</channel></rss>";
  for (bool archive : {false, true}) {
    SCOPED_TRACE(archive);
    const std::string stored = StoreByJob(
        "<rss version=\"2.0\"><channel><title>Few</title><item><title>Old</title>"
        "<link>http://example.com/old</link></item></channel></rss>",
        archive);
    EXPECT_EQ(StoreByJob(body, archive), "status " + std::string(kUnparsableFeedText) +
                                             ": Line: 1 Col: 64725 Error: Mismatched end tag: Start tag = "
                                             "\"description\" End tag = \"b\"");
    EXPECT_EQ(folder_.Read("job.xml"), stored);
    EXPECT_EQ(folder_.Listing(), "job.xml;");
  }
}

// A feed of more items than an article file keeps loses its oldest before any tree is built, wherever they
// stand in the feed; a feed of many more loses them in steps while it is normalised, to the same end.
TEST_F(StoreJobFileTest, AFeedOfTooManyItemsKeepsItsYoungest) {
  struct Case {
    int items;
    int oldEvery;                   // item i is a day older when i % oldEvery is not 0 (0: only items 3 and 7)
    std::vector<std::string> gone;  // links that must be dropped
    std::vector<std::string> kept;  // links that must stay
  };
  const Case cases[] = {
      {kMaxArticleItems + 2, 0, {"3", "7"}, {"10001"}},
      {8 * kMaxArticleItems, 8, {"1", "7", "79999"}, {"0", "8", "40000", "79992"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    std::string body = "<rss version=\"2.0\"><channel><title>Many</title>";
    for (int i = 0; i < c.items; ++i) {
      const std::string n = std::to_string(i);
      const bool old = c.oldEvery == 0 ? i == 3 || i == 7 : i % c.oldEvery != 0;
      body += "<item><title>Story " + n + "</title><link>http://example.com/" + n + "</link><pubDate>" +
              (old ? "Mon, 04 Dec 2006" : "Tue, 05 Dec 2006") + " 10:03:07 GMT</pubDate></item>";
    }
    body += "</channel></rss>";
    StoreJob job{body, folder_ / "job.xml", {false, std::nullopt}, {}, {}, {}};
    const StoreJobResult result = RunStoreJob(std::move(job), dates_, RealDisk());
    ASSERT_EQ(result.status, FeedStatus::Stored) << result.message;
    EXPECT_EQ(result.stored.itemCount, kMaxArticleItems);
    EXPECT_EQ(result.stored.droppedByCap, c.items - kMaxArticleItems);
    const std::string file = folder_.Read("job.xml");
    for (const std::string& n : c.gone) EXPECT_EQ(file.find("http://example.com/" + n + "<"), std::string::npos) << n;
    for (const std::string& n : c.kept) EXPECT_NE(file.find("http://example.com/" + n + "<"), std::string::npos) << n;
  }
}

}  // namespace
}  // namespace wendrel::app
