#include "app/browse/first_tab.h"

#include <gtest/gtest.h>

#include "app/browse/help_page.h"
#include "app/feed/local_file_names.h"
#include "app/store/list_file.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// A show in one line: "caption (image) | address | page | fetch | search"; "-" for what stays as it is.
std::string Describe(const std::optional<FirstTabShow>& show, const TempFolder& folder) {
  if (!show) return "nothing";
  auto local = [&folder](const std::string& page) {
    const std::optional<LocalAddress> address = LocalAddress::Parse(page);
    return address ? std::filesystem::relative(address->File(), folder.path()).string() : page;
  };
  // The caption with its direction controls named, so that the isolated title reads "<FSI>Daily<PDI>".
  std::string text = show->caption ? testing::Named(*show->caption) + " (" + std::to_string(show->image) + ")" : "-";
  text += " | " + show->address.value_or("-");
  text += " | " + (show->emptyPage ? "empty page" : show->page.empty() ? "-" : local(show->page));
  text += " | " + (show->fetch.empty() ? "-" : show->fetch);
  text += " | " + (show->searchPhrase.empty() ? "-" : show->searchPhrase + (show->caseSensitive ? " (case)" : ""));
  return text;
}

class FirstTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("wendrel.xml", testing::kFeedList);
    folder_.Write("topics.xml", testing::kTopicList);
    std::filesystem::create_directories(folder_ / "Sites");
    folder_.Write("Sites/" + Strip("http://daily.example/rss"), "<rss/>");
  }

  // What a click on the node shows, as Describe writes it.
  std::string FeedClick(int node, bool dragging = false) {
    ListTree tree = feeds_.LoadTree(node);
    return Describe(ShowFeedSelection(tree, feeds_.dom().Document(), pages_, dragging), folder_);
  }
  std::string TopicClick(int node) {
    ListTree tree = topics_.LoadTree(node);
    return Describe(ShowTopicSelection(tree, topics_.dom().Document(), pages_, false), folder_);
  }

  TempFolder folder_;
  ReaderPages pages_{folder_ / "wendrel.xml", folder_ / "topics.xml", folder_ / "Sites"};
  ListFile feeds_{folder_ / "wendrel.xml"};
  ListFile topics_{folder_ / "topics.xml"};
};

// Tree of the sample list: 0 News, 1 Daily, 2 Evening, 3 Sport, ...; topics: 0 Watch, 1 Linux, 2 Exact.
TEST_F(FirstTabTest, AClickShowsTheSelectedNodesPageUnderItsName) {
  ASSERT_TRUE(feeds_.Load() && topics_.Load());
  const std::string daily = "Sites/" + Strip("http://daily.example/rss");
  EXPECT_EQ(FeedClick(0), " : Feeds :  (-1) |  | wendrel.xml | - | -");
  EXPECT_EQ(FeedClick(1), "<FSI>Daily<PDI> : Articles (5) | http://daily.example/rss | " + daily + " | - | -");
  EXPECT_EQ(FeedClick(2),
            "<FSI>Evening<PDI> : Articles (5) | http://evening.example/rss | empty page | "
            "http://evening.example/rss | -");
  EXPECT_EQ(FeedClick(1, true), "nothing");
  EXPECT_EQ(TopicClick(0), " : Topics :  (-1) |  | topics.xml | - | -");
  EXPECT_EQ(TopicClick(1), "Linux : Topics : (5) | - | - | - | linux kernel");
}

// After an edit the tab shows the selection anew; a selection that shows no page gives the list itself.
TEST_F(FirstTabTest, AfterAnEditTheSelectionOrElseTheListIsShown) {
  ASSERT_TRUE(feeds_.Load());
  ListTree gone;
  gone.Add(-1, "A feed the list no longer has", 0);
  gone.Select(0);
  ListTree tree = feeds_.LoadTree(2);
  struct Case {
    std::optional<FirstTabShow> selection;
    ListKind list;
    std::string shown;
  } cases[] = {
      {ShowFeedSelection(tree, feeds_.dom().Document(), pages_, false), ListKind::Feeds,
       "<FSI>Evening<PDI> : Articles (5) | http://evening.example/rss | empty page | http://evening.example/rss | -"},
      {ShowFeedSelection(gone, feeds_.dom().Document(), pages_, false), ListKind::Feeds,
       " : Feeds :  (-1) |  | wendrel.xml | - | -"},
      {std::nullopt, ListKind::Feeds, " : Feeds :  (-1) |  | wendrel.xml | - | -"},
      {std::nullopt, ListKind::Topics, " : Topics :  (-1) |  | topics.xml | - | -"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ShowAfterEdit(c.selection, c.list, pages_), folder_), c.shown);
}

// Go and the feed search name the feed they show, and put the address they fetched in the box.
TEST_F(FirstTabTest, AFetchedFeedShowsUnderItsTitleWithItsAddress) {
  const std::string file = LocalAddress(folder_ / "Sites" / "blog_example_feed.xml").Text();
  struct Case {
    SingleFetchOutcome outcome;
    std::string shown;
  } cases[] = {
      {{FetchStatus::Received, true, file, false, "A Blog", ""},
       "<FSI>A Blog<PDI> : Articles (5) | http://blog.example/feed | Sites/blog_example_feed.xml | - | -"},
      {{FetchStatus::Failed, false, file, false, "", "The address could not be reached"},
       "<FSI>http://blog.example/feed<PDI> : Articles (5) | http://blog.example/feed | Sites/blog_example_feed.xml | - "
       "| -"},
      {{FetchStatus::Received, false, "http://blog.example/feed", true, "", ""}, "- | - | - | - | -"},
      {{FetchStatus::Failed, false, "", false, "", "The address could not be reached"}, "- | - | - | - | -"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(ShowFetchedFeed(c.outcome, "http://blog.example/feed"), folder_), c.shown);
}

// The help page shows under a caption of its own, which the menu commands take for the feed tree's; any other
// address is not shown as the help page.
TEST_F(FirstTabTest, TheHelpPageShowsUnderItsOwnCaption) {
  const std::filesystem::path program = folder_ / "program";
  const std::string help = HelpPage(program).Text();
  EXPECT_EQ(Describe(ShowHelpPage(help, program), folder_), "Help Topics (5) |  | program/help.html | - | -");
  EXPECT_FALSE(UndoConcernsTopics(kHelpCaption));
  for (const std::string& other :
       {std::string("https://example.org/"), HelpPage(folder_.path()).Text(), help + "#menus"})
    EXPECT_EQ(Describe(ShowHelpPage(other, program), folder_), "nothing") << other;
}

// A tree that gets the focus shows its own list when the caption names the other tree's page, so that the caption
// says what is shown; a caption of its own tree stays with its page.
TEST_F(FirstTabTest, ATreeEnteredShowsItsListOnlyWhenTheCaptionNamesTheOtherTree) {
  const std::string feeds = " : Feeds :  (-1) |  | wendrel.xml | - | -";
  const std::string topics = " : Topics :  (-1) |  | topics.xml | - | -";
  struct Case {
    ListKind tree;
    std::string caption;
    std::string shown;
  } cases[] = {
      {ListKind::Topics, " : Feeds : ", topics},
      {ListKind::Topics, testing::Spelled("<FSI>Daily<PDI> : Articles"), topics},
      {ListKind::Topics, "Help Topics", topics},
      {ListKind::Topics, " : Topics : ", "nothing"},
      {ListKind::Topics, "Search Results for: linux", "nothing"},
      {ListKind::Feeds, " : Topics : ", feeds},
      {ListKind::Feeds, "Search Results for: linux", feeds},
      {ListKind::Feeds, " : Feeds : ", "nothing"},
      {ListKind::Feeds, testing::Spelled("<FSI>Daily<PDI> : Articles"), "nothing"},
      {ListKind::Feeds, "Help Topics", "nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(ShowOnTreeEnter(c.tree, c.caption, pages_), folder_), c.shown)
        << (c.tree == ListKind::Feeds ? "feeds, " : "topics, ") << c.caption;
}

// A stored feed's article page lights the subscribe button whatever its address looks like; the lists and
// other own pages put it out; a web page is left to what it reads as.
TEST_F(FirstTabTest, SubscribeLightsForEveryStoredFeedAndNeverForTheLists) {
  auto article = [&](const std::string& url) { return LocalAddress(folder_ / "Sites" / Strip(url)).Text(); };
  struct Case {
    std::string location;
    std::optional<bool> lit;
  } cases[] = {
      {article("http://blog.example/feed"), true},
      {article("http://blog.example/index.php?type=rss2"), true},
      {article("http://blog.example/?feed=rss2"), true},
      {article("http://blog.example/feed.xml"), true},
      {LocalAddress(folder_ / "wendrel.xml").Text(), false},
      {LocalAddress(folder_ / "topics.xml").Text(), false},
      {LocalAddress(folder_ / "localsearch.xml").Text(), false},
      {"http://blog.example/feed", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SubscribeLampForPage(c.location, pages_), c.lit) << c.location;

  // A feed list kept in the news folder is still the feed list.
  pages_.sourceFile = folder_ / "Sites" / "wendrel.xml";
  EXPECT_EQ(SubscribeLampForPage(LocalAddress(pages_.sourceFile).Text(), pages_), false);
}

}  // namespace
}  // namespace wendrel::app
