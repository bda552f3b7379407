/*
 * Tests how a selected list node becomes a view. LoadArticles turns a feed node into its address,
 * caption, tab image and page to navigate to. LoadTopics turns a topic node into a search phrase
 * and case flag. A top-level category navigates to the list file itself. Further checks cover the
 * page shown after a load, captions and display names, StrToBool and the undo flow of MUndoClick
 * with its refusals and confirmation. The fixture loads both sample lists with nothing selected.
 */
#include "app/store/list_views.h"

#include <gtest/gtest.h>

#include "app/store/list_undo.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

class ListViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("wendrel.xml", testing::kFeedList);
    folder_.Write("topics.xml", testing::kTopicList);
    feedTree_ = feeds_.LoadTree(0);
    topicTree_ = topics_.LoadTree(0);
  }

  TempFolder folder_;
  ListFile feeds_{folder_ / "wendrel.xml"};
  ListFile topics_{folder_ / "topics.xml"};
  ListTree feedTree_;
  ListTree topicTree_;
};

// Tree indexes follow ListTree order: 1 is Daily, 6 is Cup and 8 is the Daily under Tech. Category
// 0 navigates to the list file with image -1, while feed nodes carry their address and the
// articles tab image.
TEST_F(ListViewsTest, FeedNodeShowsTheArticlesOfTheFirstFeedWithItsTitle) {
  struct Case {
    int node;
    std::string address;
    std::optional<std::string> caption;
    std::string navigate;
  } cases[] = {
      {0, "", " : Feeds : ", "file://" + (folder_ / "wendrel.xml").string()},
      // The title stands isolated, so that nothing in it moves " : Articles".
      {1, "http://daily.example/rss", testing::Spelled("<FSI>Daily<PDI> : Articles"), ""},
      {6, "http://cup.example/my feed.xml", testing::Spelled("<FSI>Cup<PDI> : Articles"), ""},
      // the second "Daily" resolves to the first
      {8, "http://daily.example/rss", testing::Spelled("<FSI>Daily<PDI> : Articles"), ""},
  };
  for (const Case& c : cases) {
    feedTree_.Select(c.node);
    auto view = LoadArticles(feedTree_, feeds_.dom().Document(), feeds_.fileName(), false);
    ASSERT_TRUE(view) << c.node;
    EXPECT_EQ(view->address, c.address) << c.node;
    EXPECT_EQ(view->articlesUrl, c.address) << c.node;
    EXPECT_EQ(view->caption, c.caption) << c.node;
    EXPECT_EQ(view->navigate, c.navigate) << c.node;
    EXPECT_EQ(view->image, c.address.empty() ? -1 : kArticlesTabImage) << c.node;
  }
  // With the last argument true no view is returned.
  EXPECT_FALSE(LoadArticles(feedTree_, feeds_.dom().Document(), feeds_.fileName(), true));
}

TEST_F(ListViewsTest, FeedListPageShownAfterLoadOnlyWithTheTopNodeSelected) {
  // Only a load that selects index 0 shows the list page; index 2 and the out-of-range 99 give an
  // empty string.
  EXPECT_EQ(FeedListPageAfterLoad(feeds_.LoadTree(0), feeds_.fileName()), "file://" + feeds_.fileName().string());
  EXPECT_EQ(FeedListPageAfterLoad(feeds_.LoadTree(2), feeds_.fileName()), "");
  EXPECT_EQ(FeedListPageAfterLoad(feeds_.LoadTree(99), feeds_.fileName()), "");
}

// The title "Gone" matches no item, so the view comes back empty even though data 0 exists in the
// document.
TEST_F(ListViewsTest, FeedNodeWithoutMatchingItemClearsTheAddressAndShowsNothing) {
  ListTree tree;
  tree.Add(-1, "Gone", 0);
  tree.Select(0);
  auto view = LoadArticles(tree, feeds_.dom().Document(), feeds_.fileName(), false);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->address, "");
  EXPECT_FALSE(view->caption);
  EXPECT_EQ(view->articlesUrl, "");
}

// Case comes from the topic's case attribute: "False" for Linux and "True" for Exact. Category 0
// navigates to the topic file with the plain Topics caption.
TEST_F(ListViewsTest, TopicNodeRunsTheSearchWithItsCase) {
  topicTree_.Select(1);
  auto view = LoadTopics(topicTree_, topics_.dom().Document(), topics_.fileName(), false);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->searchPhrase, "linux kernel");
  EXPECT_FALSE(view->caseSensitive);
  EXPECT_EQ(view->caption, "Linux : Topics :");
  topicTree_.Select(2);
  view = LoadTopics(topicTree_, topics_.dom().Document(), topics_.fileName(), false);
  EXPECT_EQ(view->searchPhrase, "\"Free Software\"");
  EXPECT_TRUE(view->caseSensitive);
  topicTree_.Select(0);
  view = LoadTopics(topicTree_, topics_.dom().Document(), topics_.fileName(), false);
  EXPECT_EQ(view->navigate, "file://" + (folder_ / "topics.xml").string());
  EXPECT_EQ(view->caption, " : Topics : ");
}

TEST(ListCaptions, FeedsMenuCaptionAndDisplayName) {
  EXPECT_EQ(SourceDisplayName("/home/u/wendrel.xml"), "wendrel");
  EXPECT_EQ(FeedsMenuCaption(SourceDisplayName("/home/u/wendrel.xml"), 25), "[ wendrel contains 25 Feeds ]");
  EXPECT_TRUE(UndoConcernsTopics(" : Topics : "));
  EXPECT_TRUE(UndoConcernsTopics("Search Results for x"));
  EXPECT_FALSE(UndoConcernsTopics("Daily : Articles"));
  // Only "True", "true" and "1" count as true; "yes" and everything else read as false.
  for (auto [text, value] : {std::pair{"True", true},
                             {"true", true},
                             {"1", true},
                             {"False", false},
                             {"", false},
                             {"yes", false},
                             {"0", false}})
    EXPECT_EQ(StrToBool(text), value) << text;
}

// Walks one request through four outcomes. A network client undoing feeds is refused, declining
// the question changes nothing, and accepting with no backup yet reports NoBackup. Topics are
// restored even in network-client mode.
TEST_F(ListViewsTest, UndoRefusedForNetworkClientFeedsDeclinedOrRestored) {
  std::vector<std::string> shown;
  bool answer = false;
  UndoRequest request{"Daily : Articles", true, [&](std::string_view m) { shown.emplace_back(m); },
                      [&](std::string_view q) {
                        shown.emplace_back(q);
                        return answer;
                      }};
  EXPECT_EQ(MUndoClick(request, feeds_, topics_), UndoOutcome::RefusedInNetworkClientMode);
  EXPECT_EQ(shown.back(), kNetworkClientUndoRefusal);

  request.networkClientMode = false;
  EXPECT_EQ(MUndoClick(request, feeds_, topics_), UndoOutcome::Declined);
  EXPECT_EQ(shown.back(), kUndoQuestion);

  answer = true;
  EXPECT_EQ(MUndoClick(request, feeds_, topics_), UndoOutcome::NoBackup);  // right after start-up
  EXPECT_EQ(folder_.Read("wendrel.xml"), testing::kFeedList);

  // Topics are undone even for a network client.
  ASSERT_TRUE(topics_.Backup());
  // Overwrites the file directly, so the restore has a change to undo.
  folder_.Write("topics.xml", "<rss><channel><category><title>Edited</title></category></channel></rss>");
  request.networkClientMode = true;
  request.firstTabCaption = " : Topics : ";
  EXPECT_EQ(MUndoClick(request, feeds_, topics_), UndoOutcome::Restored);
  EXPECT_TRUE(ValidTopicSource(folder_ / "topics.xml"));
}

}  // namespace
}  // namespace wendrel::app
