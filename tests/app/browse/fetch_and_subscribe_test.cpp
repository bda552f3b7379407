/*
 * Runs the browse pipeline end to end against a scripted local HTTP server. Go (GoBtnClick)
 * fetches an address, stores a feed's items as an article file under the news folder, records the
 * address history and reports what to show; ProbeLink and SearchFeedsOnTopic use the same fetch.
 * AddBtnClick subscribes by fetching, asking through SubscribeUi and writing the feed list.
 * BrowseFetchTest owns the temporary folder, server, client, a fixed clock, a UTC zone and the
 * settings that every call reads, and SubscribeTest adds the sample feed list on top. Each test
 * routes server paths to scripts before calling, and routing a path again replaces its answer.
 */
#include <gtest/gtest.h>

#include "app/browse/feed_search.h"
#include "app/browse/link_probe.h"
#include "app/browse/single_fetch.h"
#include "app/browse/subscribe.h"
#include "app/feed/local_file_names.h"
#include "app/feed/show_age.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/list_file.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/store/list_samples.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

using namespace net::testpeers;
using testing::FixedClock;
using testsupport::TempFolder;

// An RSS answer with the channel title and items dated 3 March 2024, a few hours before the test's now.
std::string RssAnswer(const std::string& title, int items, int firstLink = 0) {
  // firstLink numbers the items, so item i gets title and link number firstLink + i;
  // RssAnswer("Feed", 2, 5) gives Story 5 and Story 6.
  std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" + title +
                     "</title><link>http://site/</link><description>d</description>";
  for (int i = 0; i < items; ++i) {
    std::string n = std::to_string(firstLink + i);
    body += "<item><title>Story " + n + "</title><link>http://site/" + n + "</link><description>About " + n +
            "</description><pubDate>Sun, 03 Mar 2024 09:00:00 GMT</pubDate></item>";
  }
  // No Content-Length is sent, so the answer declares no body length; the cut-answer test inserts
  // one to declare more bytes than arrive.
  return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body + "</channel></rss>";
}

// An answer whose Content-Type names the charset of a body that names none.
constexpr std::string_view kCyrillicAnswer =
    "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=windows-1251\r\n\r\n<rss version=\"2.0\"><channel>"
    "<title>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</title><item><title>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</title>"
    "<link>http://site/1</link></item></channel></rss>";
// A feed that does not parse, and what the pipeline says of it.
constexpr std::string_view kBrokenAnswer =
    "HTTP/1.0 200 OK\r\n\r\n<rss version=\"2.0\"><channel>\n<title>T</titel>\n</channel></rss>";
constexpr std::string_view kBrokenMessage =
    "The feed does not parse: Line: 2 Col: 16 Error: Mismatched end tag: Start tag = \"title\" End tag = \"titel\"";

// The Go, probe and search tests share this fixture. Members are built in declaration order, so
// clock_ and zone_ exist before dates_ refers to them, and history_ keeps address.log inside the
// temporary folder.
class BrowseFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Article files go under Sites, and the network-client test checks that this folder stays
    // empty.
    std::filesystem::create_directories(folder_ / "Sites");
    settings_.newsFolder = folder_ / "Sites";
    // A generous default; the cut-request test lowers it to 300 ms and then sets it back.
    settings_.limits.timeout = std::chrono::seconds(30);
  }

  // An article file is named by Strip of its address, relative to the temporary folder.
  std::string ArticleFile(const std::string& url) { return "Sites/" + Strip(url); }

  // The links of an article file's items, joined with blanks.
  std::string StoredLinks(const std::string& url) {
    xml::TXpObjModel model;
    std::string text = folder_.Read(ArticleFile(url));
    EXPECT_TRUE(model.LoadMemory(text.data(), text.size()));
    std::string links;
    // ArticleItems gives the items in file order, so the string shows the archive's order, which
    // the merge tests compare against.
    for (xml::TXpElement* item : ArticleItems(model.Document())) links += ChildText(*item, kItemLink) + " ";
    return links;
  }

  // Every call shares the same history, client and settings. The feed list reaches GoBtnClick
  // through a callback that returns the given document, so a test chooses between the empty list
  // and a list that names the address.
  SingleFetchOutcome Go(const std::string& url, xml::TXpDocument& feedList) {
    return GoBtnClick(
        url, history_, client_, platform::MessageLoop::current(), [&]() -> xml::TXpDocument& { return feedList; },
        dates_, settings_);
  }

  TempFolder folder_;
  ScriptedHttpServer server_;
  net::THttpCli client_;
  // The clock reads two hours after the items' 09:00 GMT date, so a fresh item's age is
  // ShowAge(2).
  FixedClock clock_{{2024, 3, 3, 11, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours(0)};
  FeedDates dates_{clock_, zone_};
  SingleFetchSettings settings_;
  // The history file starts absent, so after a single Go it holds just that address and CRLF.
  HistoryList history_{folder_ / "address.log", kAddressHistorySize};
  // Never loaded, so its document lists no feed and Go treats any address as not subscribed.
  xml::TXpObjModel emptyList_;
};

TEST_F(BrowseFetchTest, ProbeAsksForFeedsAndOpensEverythingElse) {
  server_.Route("/feed", Script({Send(RssAnswer("Feed", 1))}));
  server_.Route("/page", Script({Send("HTTP/1.0 200 OK\r\n\r\n<?xml version=\"1.0\"?><html><rss/></html>")}));
  server_.Route("/silent", Script({Hang()}));
  auto& loop = platform::MessageLoop::current();
  // Time enough for every answer but the silent one on a loaded machine.
  FetchLimits limits{std::chrono::milliseconds(2000)};
  EXPECT_EQ(ProbeLink(client_, server_.Url("/feed"), loop, limits), ProbeResult::AskToSubscribe);
  EXPECT_EQ(ProbeLink(client_, server_.Url("/page"), loop, limits), ProbeResult::OpenLink);
  // A route that never answers also gives OpenLink once the 2000 ms limit passes, just as an
  // answer that is no feed does.
  EXPECT_EQ(ProbeLink(client_, server_.Url("/silent"), loop, limits), ProbeResult::OpenLink);
}

TEST_F(BrowseFetchTest, GoStoresAndShowsAFeedAndKeepsTheHistory) {
  std::string url = server_.Url("/feed.xml");
  server_.Route("/feed.xml", Script({Send(RssAnswer("Feed", 3))}));
  SingleFetchOutcome outcome = Go(url, emptyList_.Document());
  EXPECT_TRUE(outcome.stored);
  EXPECT_FALSE(outcome.webPage);
  EXPECT_EQ(outcome.navigate, "file://" + (folder_ / ArticleFile(url)).string());
  EXPECT_EQ(StoredLinks(url), "http://site/0 http://site/1 http://site/2 ");
  // The history gets one CRLF-ended line per address.
  EXPECT_EQ(folder_.Read("address.log"), url + "\r\n");
  // The age follows the date with its leading blank, as a poll writes it.
  xml::TXpObjModel stored;
  const std::string text = folder_.Read(ArticleFile(url));
  ASSERT_TRUE(stored.LoadMemory(text.data(), text.size()));
  EXPECT_EQ(ChildText(*ArticleItems(stored.Document()).at(0), kItemAge), ShowAge(2)) << text;
}

// Go reads the 301 and follows the Location header to the new address.
TEST_F(BrowseFetchTest, GoResolvesRelativeLinksAgainstTheAddressAfterRedirects) {
  std::string url = server_.Url("/old/feed.xml");
  server_.Route("/old/feed.xml",
                Script({Send("HTTP/1.0 301 Moved\r\nLocation: " + server_.Url("/news/feed.xml") + "\r\n\r\n")}));
  std::string feed = RssAnswer("Feed", 1);
  feed.replace(feed.find("http://site/0"), 13, "2026/story.html");
  server_.Route("/news/feed.xml", Script({Send(feed)}));
  ASSERT_TRUE(Go(url, emptyList_.Document()).stored);
  // The article file is still named after the typed address, although the feed came from the
  // redirect target.
  EXPECT_EQ(StoredLinks(url), server_.Url("/news/2026/story.html") + " ");
}

TEST_F(BrowseFetchTest, GoBrowsesHtmlAndIgnoresShortAnswers) {
  std::string url = server_.Url("/page");
  server_.Route("/page",
                Script({Send("HTTP/1.0 200 OK\r\n\r\n<HTML><body><rss><channel></channel></rss></body></HTML>")}));
  // An HTML root, even with rss nested inside, makes navigate the address itself and stores
  // nothing.
  SingleFetchOutcome html = Go(url, emptyList_.Document());
  EXPECT_TRUE(html.webPage);
  EXPECT_EQ(html.navigate, url);
  EXPECT_FALSE(html.stored);

  folder_.Write(ArticleFile(url), "stored before");
  server_.Route("/page", Script({Send("HTTP/1.0 200 OK\r\n\r\n<rss>12</")}));  // 9 bytes
  SingleFetchOutcome shortAnswer = Go(url, emptyList_.Document());
  EXPECT_FALSE(shortAnswer.stored);
  // A too-short answer leaves the article file that was there before untouched.
  EXPECT_EQ(folder_.Read(ArticleFile(url)), "stored before");
}

TEST_F(BrowseFetchTest, GoKeepsTheArchiveOfAListedFeed) {
  std::string url = server_.Url("/listed.xml");
  // The list names this address with count (1), so Go treats the feed as subscribed and merges
  // into its archive instead of replacing it.
  std::string list =
      "<rss version=\"2.0\"><channel><category><title>C</title><item><title>L</title>"
      "<xmlurl count=\"(1)\" stale=\"2\" period=\"1\">" +
      url + "</xmlurl></item></category></channel></rss>";
  xml::TXpObjModel feedList;
  ASSERT_TRUE(feedList.LoadMemory(list.data(), list.size()));
  server_.Route("/listed.xml", Script({Send(RssAnswer("Feed", 1, 0))}));
  ASSERT_TRUE(Go(url, feedList.Document()).stored);
  server_.Route("/listed.xml", Script({Send(RssAnswer("Feed", 1, 1))}));
  ASSERT_TRUE(Go(url, feedList.Document()).stored);
  // The second answer's item 1 is placed before the archived item 0.
  EXPECT_EQ(StoredLinks(url), "http://site/1 http://site/0 ");
  EXPECT_EQ(NodeText(*feedList.Document().GetElementsByTagName(u"xmlurl")->Item(0)), url);
  // Go sets the count attribute to the archive's new size, (1) becoming (2), and leaves the
  // address text unchanged.
  EXPECT_EQ(static_cast<xml::TXpElement*>(feedList.Document().GetElementsByTagName(u"xmlurl")->Item(0))
                ->GetAttribute(u"count"),
            u"(2)");
}

// Go on a subscribed feed merges the publisher's items into its archive as the poll does: what goes is only
// what its age limit (two days here) expires, never what the publisher no longer lists.
TEST_F(BrowseFetchTest, GoOnASubscribedFeedDropsOnlyWhatTheAgeLimitExpires) {
  const std::string url = server_.Url("/blog");
  std::string first = RssAnswer("Blog", 3, 0);
  // Each pass replaces the first date still left unchanged, so items 0 and 1 get the older date;
  // 16 is the length of the date text.
  for (int old = 0; old < 2; ++old) first.replace(first.find("Sun, 03 Mar 2024"), 16, "Tue, 20 Feb 2024");
  server_.Route("/blog", Script({Send(first)}));
  ASSERT_TRUE(Go(url, emptyList_.Document()).stored);  // as subscribing stores it: not listed yet, nothing expires
  ASSERT_EQ(StoredLinks(url), "http://site/0 http://site/1 http://site/2 ");

  const std::string list =
      "<rss version=\"2.0\"><channel><category><title>C</title><item><title>Blog</title>"
      "<xmlurl count=\"(3)\" stale=\"2\" period=\"1\">" +
      url + "</xmlurl></item></category></channel></rss>";
  xml::TXpObjModel feedList;
  ASSERT_TRUE(feedList.LoadMemory(list.data(), list.size()));
  server_.Route("/blog", Script({Send(RssAnswer("Blog", 1, 7))}));
  ASSERT_TRUE(Go(url, feedList.Document()).stored);
  // With stale="2", items 0 and 1 are more than two days old at the clock's time and drop out;
  // item 2 stays although the second answer lists only item 7.
  EXPECT_EQ(StoredLinks(url), "http://site/7 http://site/2 ") << "the two items of 20 February are past the limit";
}

// An answer that is no feed (an error page sent as 200, junk, a body cut short, with items or without, a
// feed in an encoding that cannot be read) never replaces what a feed without archive stored.
TEST_F(BrowseFetchTest, GoKeepsAStoredFeedWhenTheAnswerIsNoFeed) {
  std::string url = server_.Url("/plain.xml");
  std::string list =
      "<rss version=\"2.0\"><channel><category><title>C</title><item><title>P</title>"
      "<xmlurl count=\"(1)\" stale=\"0\" period=\"1\">" +
      url + "</xmlurl></item></category></channel></rss>";
  xml::TXpObjModel feedList;
  ASSERT_TRUE(feedList.LoadMemory(list.data(), list.size()));
  server_.Route("/plain.xml", Script({Send(RssAnswer("Feed", 1, 0))}));
  ASSERT_TRUE(Go(url, feedList.Document()).stored);
  const std::string stored = folder_.Read(ArticleFile(url));
  // Each answer is sent in turn with no Content-Length: plain text, JSON, RSS and Atom cut off
  // mid-element, and an encoding the parser cannot read.
  for (const std::string answer : {"Service temporarily unavailable, try later", "{\"error\": \"rate limited\"}",
                                   "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Cut",
                                   "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Cut</title><entry><title>One"
                                   "</title><link href=\"http://site/1\"/></entry><entry><title>Tw",
                                   "<?xml version='1.0' encoding='x-klingon'?><rss version=\"2.0\"><channel><title>K"
                                   "</title><item><title>\xC3\x9C</title><link>http://site/k</link></item>"
                                   "</channel></rss>"}) {
    server_.Route("/plain.xml", Script({Send("HTTP/1.0 200 OK\r\n\r\n" + answer)}));
    EXPECT_FALSE(Go(url, feedList.Document()).stored) << answer;
    // The file must match byte for byte what the first, good answer stored.
    EXPECT_EQ(folder_.Read(ArticleFile(url)), stored) << answer;
  }
}

// A body that names no encoding is read in the charset of the answer's Content-Type; a feed that does not parse
// says where and why.
TEST_F(BrowseFetchTest, GoReadsTheAnswersCharsetAndSaysWhyAFeedIsRefused) {
  const std::string url = server_.Url("/cyrillic.xml");
  server_.Route("/cyrillic.xml", Script({Send(kCyrillicAnswer)}));
  ASSERT_TRUE(Go(url, emptyList_.Document()).stored);
  xml::TXpObjModel stored;
  const std::string text = folder_.Read(ArticleFile(url));
  ASSERT_TRUE(stored.LoadMemory(text.data(), text.size()));
  // The title bytes, read in the charset that Content-Type names, are stored as the UTF-8 text the
  // test expects.
  EXPECT_EQ(ChildText(*ArticleItems(stored.Document()).at(0), kItemTitle), "Новости") << text;

  const std::string broken = server_.Url("/broken.xml");
  server_.Route("/broken.xml", Script({Send(kBrokenAnswer)}));
  const SingleFetchOutcome refused = Go(broken, emptyList_.Document());
  EXPECT_FALSE(refused.stored);
  // failure carries the parser's line, column and reason after a fixed prefix.
  EXPECT_EQ(refused.failure, kBrokenMessage);

  // A feed without its end tags, all of the length its answer declared, was sent so: it does not parse.
  const std::string unended = "<rss version=\"2.0\"><channel>\n<title>T</title>\n<item><title>A</title></item>\n";
  server_.Route(
      "/broken.xml",
      Script({Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(unended.size()) + "\r\n\r\n" + unended)}));
  EXPECT_EQ(Go(broken, emptyList_.Document()).failure,
            "The feed does not parse: Line: 4 Col: 1 Error: Unexpected end of file ");
}

TEST_F(BrowseFetchTest, GoStoresNothingFromACutRequestOrForANetworkClient) {
  std::string url = server_.Url("/feed.xml");
  // The first 150 bytes arrive and then nothing; the 300 ms timeout ends the wait.
  server_.Route("/feed.xml", Script({Send(RssAnswer("Feed", 2).substr(0, 150)), Hang()}));
  settings_.limits.timeout = std::chrono::milliseconds(300);
  SingleFetchOutcome timedOut = Go(url, emptyList_.Document());
  EXPECT_EQ(timedOut.fetch, FetchStatus::TimedOut);
  EXPECT_FALSE(timedOut.stored);
  // A timed-out fetch leaves nothing to navigate to.
  EXPECT_EQ(timedOut.navigate, "");

  // The whole of a shorter feed, where the answer declared more bytes: the end of the feed never came.
  const std::string whole = RssAnswer("Feed", 2);
  const std::size_t bodyStart = whole.find("\r\n\r\n") + 4;
  // bodyStart - 2 keeps the last header's own CRLF and drops the blank line's. Content-Length then
  // takes the size of the whole answer, headers included, so more bytes are declared than the body
  // holds.
  server_.Route("/feed.xml", Script({Send(whole.substr(0, bodyStart - 2) + "Content-Length: " +
                                          std::to_string(whole.size()) + "\r\n\r\n" + whole.substr(bodyStart))}));
  SingleFetchOutcome cut = Go(url, emptyList_.Document());
  EXPECT_EQ(cut.fetch, FetchStatus::Truncated);
  EXPECT_FALSE(cut.stored);

  settings_.limits.timeout = std::chrono::seconds(30);
  // In network-client mode Go stores nothing: the folder ends with only Sites, still empty, and
  // address.log.
  settings_.networkClientMode = true;
  server_.Route("/feed.xml", Script({Send(RssAnswer("Feed", 2))}));
  EXPECT_FALSE(Go(url, emptyList_.Document()).stored);
  EXPECT_EQ(folder_.Listing(), "Sites;address.log;");
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "Sites"));
}

// Go names the feed it shows as the list does, else by its channel title; when it stores nothing it says why.
TEST_F(BrowseFetchTest, GoNamesTheFeedItShowsOrSaysWhyItStoredNothing) {
  const std::string listed = server_.Url("/listed");
  const std::string list =
      "<rss version=\"2.0\"><channel><category><title>C</title><item><title>Listed title</title>"
      "<xmlurl count=\"(0)\" stale=\"2\" period=\"1\">" +
      listed + "</xmlurl></item></category></channel></rss>";
  xml::TXpObjModel feedList;
  ASSERT_TRUE(feedList.LoadMemory(list.data(), list.size()));
  server_.Route("/listed", Script({Send(RssAnswer("Channel title", 1))}));
  // The channel title holds an entity, and outcome.title carries it decoded as "A & B".
  server_.Route("/feed", Script({Send(RssAnswer("A &amp; B", 1))}));
  server_.Route("/short", Script({Send("HTTP/1.0 200 OK\r\n\r\n<rss/>")}));
  server_.Route("/json", Script({Send("HTTP/1.0 200 OK\r\n\r\n{\"error\": \"rate limited\"}")}));
  server_.Route("/missing", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n")}));
  struct Case {
    std::string path;
    std::string title;
    std::string failure;
  };
  for (const Case& c : {Case{"/listed", "Listed title", ""}, Case{"/feed", "A & B", ""},
                        Case{"/short", "", "The answer is too short to be a feed"},
                        Case{"/json", "", "The answer is no RSS or Atom feed"},
                        Case{"/missing", "", "The server answered with an error: 404 Not Found"}}) {
    const SingleFetchOutcome outcome = Go(server_.Url(c.path), feedList.Document());
    EXPECT_EQ(outcome.title, c.title) << c.path;
    EXPECT_EQ(outcome.failure, c.failure) << c.path;
    // On these first fetches, navigate is empty exactly when a failure is reported.
    EXPECT_EQ(outcome.navigate.empty(), !c.failure.empty()) << c.path;
  }
  // A feed stored before that cannot be fetched now shows under the title its file holds.
  server_.Route("/feed", Script({Send("HTTP/1.0 503 Service Unavailable\r\n\r\n")}));
  // The earlier /feed fetch stored a file, so the failed fetch still navigates to it and takes the
  // title that file holds.
  const SingleFetchOutcome failed = Go(server_.Url("/feed"), feedList.Document());
  EXPECT_EQ(failed.title, "A & B");
  EXPECT_EQ(failed.failure, "The server answered with an error: 503 Service Unavailable");
  EXPECT_FALSE(failed.navigate.empty());
}

// A feed search that shows nothing says why: the service could not be reached, or answered no feed.
TEST_F(BrowseFetchTest, AFeedSearchThatFindsNothingSaysWhy) {
  // Catch-all route for paths not routed otherwise, such as /page, which answers with HTML.
  server_.Route("*", Script({Send("HTTP/1.0 200 OK\r\n\r\n<html><body>Sorry</body>")}));
  server_.Route("/json?q=storm", Script({Send("HTTP/1.0 200 OK\r\n\r\n{\"error\": \"rate limited\"}")}));
  server_.Route("/found?q=storm", Script({Send(RssAnswer("Found feeds", 2))}));
  // FreeLoopbackPort gives a port that refuses the connection; ||| marks where the encoded topic
  // goes.
  const std::string closedPort = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/?q=|||";
  struct Case {
    std::string addressTemplate;
    std::string said;
  };
  for (const Case& c : {Case{closedPort,
                             "The feed search found no feeds.\rThe address could not be reached: Error "
                             "10061: Connection refused"},
                        Case{server_.Url("/json?q=|||"),
                             "The feed search found no feeds.\rThe answer is no RSS or "
                             "Atom feed"},
                        Case{server_.Url("/found?q=|||"), ""}, Case{server_.Url("/page?q=|||"), ""}}) {
    const SingleFetchOutcome outcome = SearchFeedsOnTopic(
        c.addressTemplate, "storm", client_, platform::MessageLoop::current(),
        [&]() -> xml::TXpDocument& { return emptyList_.Document(); }, dates_, settings_);
    // FeedSearchFailure puts a fixed first sentence before the fetch or feed failure, with a
    // carriage return between them; a feed that was found and an HTML page both give an empty
    // string.
    EXPECT_EQ(FeedSearchFailure(outcome), c.said) << c.addressTemplate;
  }
}

// Tree of the sample list: 0 News, 1 Daily, 2 Evening, 3 Sport, 4 Scores, 5 World, 6 Cup, 7 Tech, 8 Daily.
class SubscribeTest : public BrowseFetchTest {
 protected:
  void SetUp() override {
    BrowseFetchTest::SetUp();
    // Each test starts from the sample feed list in wendrel.xml.
    folder_.Write("wendrel.xml", testing::kFeedList);
    // Each message ends with ';', so the refusal test can require exactly one message.
    ui_.showMessage = [this](std::string_view message) { messages_ += std::string(message) + ";"; };
    ui_.editFeed = [this](FeedEditValues& values) {
      // Records what the edit dialog shows as title|stale|period|parent; the callback changes no
      // value, so what was shown is what gets saved.
      shown_ = values.title + "|" + values.stale + "|" + values.period + "|" + values.parentTitle;
    };
  }

  // The tree is reloaded with node 0 selected; target is a node index in that tree, and nullopt
  // stands for no target.
  SubscribeOutcome Subscribe(std::optional<int> target, const std::string& address) {
    ListTree tree = list_->LoadTree(0);
    return AddBtnClick(list_, tree, target, address, client_, platform::MessageLoop::current(), dates_, settings_, ui_);
  }

  std::string TreeText() {
    ListTree tree = list_->LoadTree(0);
    std::string text;
    // Categories end with ':' and feeds start with a blank, so the text shows which feeds sit
    // under which category.
    for (const ListTreeNode& node : tree.nodes()) text += node.IsCategory() ? node.text + ":" : " " + node.text;
    return text;
  }

  ListSlot list_ = std::make_unique<ListFile>(folder_ / "wendrel.xml");
  SubscribeUi ui_;
  std::string messages_;
  std::string shown_;
};

TEST_F(SubscribeTest, FifteenItemsGoBeforeTheSelectedFeedAndTheTitleReloadsExactly) {
  // The blank in the path travels percent-encoded, which is why the route is written with %20.
  std::string url = server_.Url("/new feed.xml");
  // The title holds an escaped ]]> and a two-byte UTF-8 character, and both must come back
  // unchanged in the dialog and in the reloaded tree.
  server_.Route("/new%20feed.xml", Script({Send(RssAnswer("A ]]&gt; \xC3\xA9", 15))}));
  ASSERT_EQ(Subscribe(2, url).status, EditStatus::Saved) << messages_;
  EXPECT_EQ(shown_, "A ]]> \xC3\xA9|2|1|News");
  // Target node 2 (Evening) is a feed, so the new feed is inserted just before it under News.
  EXPECT_EQ(TreeText(),
            "News: Daily A ]]> \xC3\xA9 Evening"
            "Sport: Scores"
            "World: Cup"
            "Tech: Daily");
  std::string file = folder_.Read("wendrel.xml");
  // count is the fifteen items fetched; stale and period are the defaults the dialog showed.
  EXPECT_NE(file.find(R"~(<xmlurl count="(15)" stale="2" period="1">)~"), std::string::npos) << file;
  EXPECT_NE(file.find(url), std::string::npos) << "the address as typed, blank included";
  // Saving keeps the previous list as wendrel.bak.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "wendrel.bak"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / ArticleFile(url)));
}

TEST_F(SubscribeTest, TheTitleIsReadInTheAnswersCharset) {
  std::string url = server_.Url("/cyrillic.xml");
  server_.Route("/cyrillic.xml", Script({Send(kCyrillicAnswer)}));
  ASSERT_EQ(Subscribe(2, url).status, EditStatus::Saved) << messages_;
  EXPECT_EQ(shown_, "Новости|2|1|News");
}

TEST_F(SubscribeTest, UnderACategoryTheNewFeedComesFirst) {
  std::string url = server_.Url("/f.xml");
  server_.Route("/f.xml", Script({Send(RssAnswer("Fresh", 1))}));
  // Node 7 is the Tech category, so the new feed becomes its first child.
  ASSERT_EQ(Subscribe(7, url).status, EditStatus::Saved) << messages_;
  EXPECT_EQ(TreeText(),
            "News: Daily Evening"
            "Sport: Scores"
            "World: Cup"
            "Tech: Fresh Daily");
}

// A failed fetch and an answer that is no feed say why on a line of their own; a failed fetch is logged.
TEST_F(SubscribeTest, RefusalsAndFailuresSaySoAndWhyAndAddNothing) {
  server_.Route("/page", Script({Send("HTTP/1.0 200 OK\r\n\r\n<html><body>a page</body></html>")}));
  server_.Route("/short", Script({Send("HTTP/1.0 200 OK\r\n\r\n<rss/>")}));
  server_.Route("/json", Script({Send("HTTP/1.0 200 OK\r\n\r\n{\"error\": \"rate limited\"}")}));
  server_.Route("/missing", Script({Send("HTTP/1.0 404 Not Found\r\n\r\n<rss><channel></channel></rss>")}));
  server_.Route("/cut", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 999\r\n\r\n<rss><channel></channel></rss>")}));
  server_.Route("/broken", Script({Send(kBrokenAnswer)}));
  const std::string closedPort = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed.xml";
  // Fetch failures and non-feed answers put their reason after the fixed message, with a carriage
  // return between them.
  const std::string notFetched = std::string(kFeedNotFetchedMessage) + "\r";
  const std::string noFeed = std::string(kNoFeedMessage) + "\r";
  std::string logged;
  // Only fetch failures reach the log, each as one ';'-ended line.
  ui_.logError = [&logged](std::string_view line) { logged += std::string(line) + ";"; };
  struct Case {
    std::optional<int> target;
    std::string address;
    bool networkClient;
    std::string message;
    std::string reason;  // what the log says; empty: nothing is logged
  };
  for (const Case& c : {
           // The first three cases are refused before any request, and the closed port reaches no
           // server, so the six remaining cases make the six requests counted below. The /cut body
           // is 30 bytes against 999 declared.
           Case{2, server_.Url("/f"), true, std::string(kNetworkClientAddFeedRefusal), ""},
           Case{2, "", false, std::string(kEnterAddressMessage), ""},
           Case{std::nullopt, server_.Url("/f"), false, std::string(kSelectTargetMessage), ""},
           Case{2, closedPort, false, notFetched + "The address could not be reached: Error 10061: Connection refused",
                "The address could not be reached: Error 10061: Connection refused"},
           Case{2, server_.Url("/missing"), false, notFetched + "The server answered with an error: 404 Not Found",
                "The server answered with an error: 404 Not Found"},
           Case{2, server_.Url("/cut"), false,
                notFetched + "The answer was cut short: 30 of 999 declared bytes arrived",
                "The answer was cut short: 30 of 999 declared bytes arrived"},
           Case{2, server_.Url("/short"), false, noFeed + "The answer is too short to be a feed", ""},
           Case{2, server_.Url("/json"), false, noFeed + "The answer is no RSS or Atom feed", ""},
           Case{2, server_.Url("/broken"), false, noFeed + std::string(kBrokenMessage), ""},
           Case{2, server_.Url("/page"), false, std::string(kNotXmlSiteMessage), ""},
       }) {
    messages_.clear();
    logged.clear();
    settings_.networkClientMode = c.networkClient;
    SubscribeOutcome outcome = Subscribe(c.target, c.address);
    EXPECT_EQ(outcome.status, EditStatus::Refused) << c.address;
    EXPECT_EQ(messages_, c.message + ";") << c.address;
    EXPECT_EQ(logged, c.reason.empty() ? "" : "Subscribing to " + c.address + " failed: " + c.reason + ";")
        << c.address;
    // No refusal changes the list file.
    EXPECT_EQ(folder_.Read("wendrel.xml"), testing::kFeedList) << c.address;
  }
  EXPECT_EQ(server_.Requests().size(), 6u) << "refused before fetching: network client, no address, no target";
  // No case stores an article file.
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "Sites"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wendrel.bak")) << "the undo of an earlier edit is kept";
}

}  // namespace
}  // namespace wendrel::app
