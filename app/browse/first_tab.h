#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/browse/single_fetch.h"
#include "app/store/list_edit.h"
#include "app/store/list_tree.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// The reader's own pages the first tab shows.
struct ReaderPages {
  std::filesystem::path sourceFile;  // the feed list
  std::filesystem::path topicFile;   // the topic list
  std::filesystem::path newsFolder;  // the feeds' article files
};

// What a command makes the first tab show: its caption (which the other commands read as state), the
// address box and the page. What is left empty stays as it is.
struct FirstTabShow {
  std::optional<std::string> caption;
  int image = -1;  // with the caption; -1: none
  std::optional<std::string> address;
  std::string page;        // a LocalAddress text to show
  bool emptyPage = false;  // the empty page, while a feed not stored yet is fetched
  std::string fetch;       // the feed not stored yet whose articles are fetched (ShowArticles)
  // A topic's local search, whose results page the search shows.
  std::string searchPhrase;
  bool caseSensitive = false;

  // The show puts a page in the tab (the search's results count).
  bool ShowsPage() const { return !page.empty() || emptyPage || !searchPhrase.empty(); }
};

// What the selected feed-tree node shows: a category the feed list, with no address; a feed, under its title
// and with its address, its stored articles, or while none are stored the empty page and the fetch of its
// articles. Nothing while a node is dragged or none is selected.
std::optional<FirstTabShow> ShowFeedSelection(const ListTree& tree, const xml::TXpDocument& feedList,
                                              const ReaderPages& pages, bool treeDragging);
// What the selected topic-tree node shows: a category the topic list, with no address; a topic its
// search. Nothing while a node is dragged or none is selected.
std::optional<FirstTabShow> ShowTopicSelection(const ListTree& tree, const xml::TXpDocument& topicList,
                                               const ReaderPages& pages, bool treeDragging);

// After an edit of a list, or its undo, the first tab shows what the list's tree selects, loaded anew and
// never followed by a reload that would bring the page before the edit back; when the selection shows no
// page, the list itself.
FirstTabShow ShowAfterEdit(const std::optional<FirstTabShow>& selection, ListKind list, const ReaderPages& pages);

// After Go or a feed search: a feed's article file shows under the feed's title, with the address that was
// fetched in the address box. Nothing for a web page (a tab opens it) or when nothing is shown.
FirstTabShow ShowFetchedFeed(const SingleFetchOutcome& outcome, std::string_view address);

// The first tab's caption while it shows the help page: the Help menu's command.
inline constexpr std::string_view kHelpCaption = "Help Topics";

// What the first tab shows for an address the Help menu or the ticker's starting items lead to: the help page
// under kHelpCaption, which names neither list, so that the menu commands then act on the feed tree, with the
// address box emptied; nothing for any other address (the first tab opens a web address in a tab of its own).
std::optional<FirstTabShow> ShowHelpPage(std::string_view address, const std::filesystem::path& programFolder);

// What the first tab shows when a tree gets the focus: the tree's list under its caption when the caption names
// the other tree's page (a feed's articles, the feed list, the help page are the feed tree's; the topic list and
// a search's results the topic tree's), so that the caption says what is shown and the menu commands act on the
// tree entered; nothing when the caption is the tree's own already.
std::optional<FirstTabShow> ShowOnTreeEnter(ListKind tree, std::string_view firstTabCaption, const ReaderPages& pages);

// Whether the page a browser has finished showing lights the subscribe button: a feed's article file lights
// it, whatever the feed's address looks like; the lists and the reader's other pages put it out. None for
// any other page, which lights it when it reads as a feed and else leaves it as it is.
std::optional<bool> SubscribeLampForPage(std::string_view location, const ReaderPages& pages);

}  // namespace wendrel::app
