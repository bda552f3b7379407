/*
 * Checks the address-bar helpers: which addresses light the subscribe button, how a search topic
 * is percent-encoded into a feed-search template, and when a probed answer counts as a feed.
 */
#include "app/browse/address_bar.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

TEST(AddressBarTest, SubscribeButtonFollowsTheAddressShape) {
  struct Case {
    const char* text;
    bool feed;
  };
  // The extension match ignores case (.XML), and a bare rss path counts only without a trailing
  // slash, while a .rss or .xml segment still counts with more path after it.
  for (const Case& c : {Case{"http://a/news.XML", true}, Case{"http://a/b.rdf", true}, Case{"http://a/b.rss", true},
                        Case{"http://a/rss", true}, Case{"http://a/rss/", false}, Case{"http://a/x.rss/y", true},
                        Case{"http://a/feed.xml/", true}, Case{"http://a/page.html", false}, Case{"", false}})
    EXPECT_EQ(SiteLooksLikeFeed(c.text), c.feed) << c.text;
}

TEST(AddressBarTest, FeedSearchTopicIsEncodedInPlaceOfThePlaceholder) {
  EXPECT_EQ(FeedSearchAddress("http://s/?start=0&q=|||&x=1", "AT&T #1 caf\xC3\xA9"),
            "http://s/?start=0&q=AT%26T%20%231%20caf%C3%A9&x=1");
  // A template without the placeholder gets the encoded topic appended, and bars inside the topic
  // are encoded so they cannot pass for the placeholder.
  EXPECT_EQ(FeedSearchAddress("http://s/search/", "a|||b"), "http://s/search/a%7C%7C%7Cb");
}

TEST(AddressBarTest, ProbedAnswerIsAFeedOnlyWithoutHtml) {
  EXPECT_TRUE(ProbeAnswerIsFeed("<?XML version=\"1.0\"?><feed/>"));
  EXPECT_TRUE(ProbeAnswerIsFeed("<RSS version=\"2.0\">"));
  // An html element anywhere outweighs the xml prolog and an rss element nested inside it.
  EXPECT_FALSE(ProbeAnswerIsFeed("<?xml version=\"1.0\"?><html><rss/></html>"));
  EXPECT_FALSE(ProbeAnswerIsFeed("plain text"));
}

}  // namespace
}  // namespace wendrel::app
