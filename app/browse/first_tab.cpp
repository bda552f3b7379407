/*
 * Turns tree selections, list edits, fetches, the help page and a tree's focus into FirstTabShow
 * values. Each value says what the first tab's caption, address box and page become. Nothing here
 * navigates: each function fills only the fields that change, and the caller applies them. The
 * lists' own pages, built by ListPage, carry an empty address. ShowOnTreeEnter reads the current
 * caption back as state.
 */
#include "app/browse/first_tab.h"

#include "app/browse/help_page.h"
#include "app/browse/link_rules.h"
#include "app/feed/local_file_names.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"

namespace wendrel::app {

namespace {

// A list's own page, with no address: the list has none.
FirstTabShow ListPage(const std::filesystem::path& list, std::string_view caption) {
  FirstTabShow show;
  show.caption = std::string(caption);
  // This is an empty string, not nullopt, so the address box is cleared rather than left as it
  // was.
  show.address = std::string();
  show.page = LocalAddress(list).Text();
  return show;
}

FirstTabShow ListPageOf(ListKind list, const ReaderPages& pages) {
  return list == ListKind::Feeds ? ListPage(pages.sourceFile, kFeedsCaption)
                                 : ListPage(pages.topicFile, kTopicsCaption);
}

}  // namespace

std::optional<FirstTabShow> ShowFeedSelection(const ListTree& tree, const xml::TXpDocument& feedList,
                                              const ReaderPages& pages, bool treeDragging) {
  const std::optional<ArticlesView> view = LoadArticles(tree, feedList, pages.sourceFile, treeDragging);
  // With no view, the tab stays unchanged. Past this line the code dereferences selected() and so
  // takes a node as selected.
  if (!view) return std::nullopt;
  if (tree.node(*tree.selected()).IsCategory()) return ListPage(pages.sourceFile, kFeedsCaption);
  FirstTabShow show;
  show.address = view->address;
  // A feed without an articles address only updates the address box; the caption and the page stay
  // as they are.
  if (view->articlesUrl.empty()) return show;
  show.caption = view->caption;
  show.image = view->image;
  // Stored articles show at once, with the one navigation to their file. A feed not stored yet is fetched and
  // shows the empty page until its articles arrive, so that the page shown before never passes for its
  // articles, nor stays under its name when the fetch fails.
  const std::filesystem::path stored = pages.newsFolder / Strip(view->articlesUrl);
  std::error_code missing;
  // A failed existence check counts as not stored and leads to a fetch, not to an error.
  if (std::filesystem::exists(stored, missing)) {
    show.page = LocalAddress(stored).Text();
    return show;
  }
  show.emptyPage = true;
  show.fetch = view->articlesUrl;
  return show;
}

std::optional<FirstTabShow> ShowTopicSelection(const ListTree& tree, const xml::TXpDocument& topicList,
                                               const ReaderPages& pages, bool treeDragging) {
  const std::optional<TopicsView> view = LoadTopics(tree, topicList, pages.topicFile, treeDragging);
  if (!view) return std::nullopt;
  if (tree.node(*tree.selected()).IsCategory()) return ListPage(pages.topicFile, kTopicsCaption);
  FirstTabShow show;
  show.caption = view->caption;
  show.image = view->image;
  show.searchPhrase = view->searchPhrase;
  show.caseSensitive = view->caseSensitive;
  return show;
}

FirstTabShow ShowAfterEdit(const std::optional<FirstTabShow>& selection, ListKind list, const ReaderPages& pages) {
  // A selection that puts no page in the tab, such as a feed without an articles address, falls
  // back to the list's own page. The tab then never keeps the page from before the edit.
  if (selection && selection->ShowsPage()) return *selection;
  return ListPageOf(list, pages);
}

FirstTabShow ShowFetchedFeed(const SingleFetchOutcome& outcome, std::string_view address) {
  FirstTabShow show;
  // An outcome that navigates nowhere, or a web page that a tab of its own opens, gives an
  // all-empty show that changes nothing.
  if (outcome.navigate.empty() || outcome.webPage) return show;
  // When the outcome has no title, the caption uses the fetched address instead.
  show.caption = ArticlesCaption(outcome.title.empty() ? address : outcome.title);
  show.image = kArticlesTabImage;
  show.address = std::string(address);
  show.page = outcome.navigate;
  return show;
}

std::optional<FirstTabShow> ShowHelpPage(std::string_view address, const std::filesystem::path& programFolder) {
  // Only the exact text of the help page's LocalAddress matches; any other address gives nothing.
  if (address != HelpPage(programFolder).Text()) return std::nullopt;
  FirstTabShow show;
  show.caption = std::string(kHelpCaption);
  // Like an article page, the help page closes back to the feed list.
  show.image = kArticlesTabImage;
  show.address = std::string();
  show.page = std::string(address);
  return show;
}

std::optional<FirstTabShow> ShowOnTreeEnter(ListKind tree, std::string_view firstTabCaption, const ReaderPages& pages) {
  // The caption decides which tree's page is showing. When UndoConcernsTopics judges that the
  // caption is about topics and the feed tree is entered, the feed list is shown. When the topic
  // tree is entered in that case, nothing changes.
  const ListKind shown = UndoConcernsTopics(firstTabCaption) ? ListKind::Topics : ListKind::Feeds;
  if (shown == tree) return std::nullopt;
  return ListPageOf(tree, pages);
}

std::optional<bool> SubscribeLampForPage(std::string_view location, const ReaderPages& pages) {
  const std::optional<LocalAddress> page = LocalAddress::Parse(location);
  if (!page) return std::nullopt;
  // The two list files put the lamp out even if they lie inside the news folder. Any other local
  // page lights it only when it lies inside the news folder. A location that does not parse as a
  // local address gives nothing.
  if (*page == LocalAddress(pages.sourceFile) || *page == LocalAddress(pages.topicFile)) return false;
  return InsideAnyFolder(page->File(), {pages.newsFolder});
}

}  // namespace wendrel::app
