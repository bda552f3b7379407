#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/list_tree.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// The image of the first tab while it shows a feed's articles or a topic's search.
inline constexpr int kArticlesTabImage = 5;
inline constexpr std::string_view kFeedsCaption = " : Feeds : ";
inline constexpr std::string_view kTopicsCaption = " : Topics : ";
inline constexpr std::string_view kSearchResultsCaption = "Search Results";
inline constexpr std::string_view kUndoQuestion = "Are you sure you want to Undo the last change?";
inline constexpr std::string_view kNetworkClientUndoRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot Undo Edits.\r"
    "Please contact your network administrator for more information.";

// The feed list's file name without its last four characters (".xml").
std::string SourceDisplayName(const std::filesystem::path& sourceFile);
// The caption of the feeds menu item: "[ wendrel contains 25 Feeds ]".
std::string FeedsMenuCaption(std::string_view displayName, int itemCount);
// The first tab's caption for a feed's articles: its title, isolated so that it cannot reorder what follows,
// then " : Articles".
std::string ArticlesCaption(std::string_view title);

// After the feed tree is loaded: the feed list page (the list file's LocalAddress) when the top node
// is selected, else empty.
std::string FeedListPageAfterLoad(const ListTree& tree, const std::filesystem::path& sourceFile);

// What the first tab is to show for the selected node.
struct TabView {
  // The page to navigate to: a list file's LocalAddress; empty when nothing is navigated.
  std::string navigate;
  std::optional<std::string> caption;  // none: the caption stays
  int image = -1;                      // -1: no image
};

// A selected feed: the feed's URL goes to the address box, and its articles are shown.
struct ArticlesView : TabView {
  std::string address;      // for the address box; empty when no feed has the node's title
  std::string articlesUrl;  // the feed whose articles to show (ShowArticles); empty: none
};

// A selected topic: the local search to run.
struct TopicsView : TabView {
  std::string searchPhrase;  // empty: no search
  bool caseSensitive = false;
};

// What a click on a feed-tree node shows; nothing at all while a node is being dragged. A feed's caption
// is its title, isolated (IsolatedText) so that nothing in it moves the rest, and " : Articles".
std::optional<ArticlesView> LoadArticles(const ListTree& tree, const xml::TXpDocument& feedList,
                                         const std::filesystem::path& sourceFile, bool treeDragging);
// What a click on a topic-tree node shows; nothing at all while a node is being dragged.
std::optional<TopicsView> LoadTopics(const ListTree& tree, const xml::TXpDocument& topicList,
                                     const std::filesystem::path& topicFile, bool treeDragging);

// Undo concerns the topic list while the first tab shows topics or search results, else the feed list.
bool UndoConcernsTopics(std::string_view firstTabCaption);

// A case attribute as a Boolean: "True" in any letter case or a non-zero number.
bool StrToBool(std::string_view text);

}  // namespace wendrel::app
