// The main window's two trees: loading them from the lists, what a click shows, undo, the panels.
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>

#include "app/store/list_undo.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"
#include "app/store/starting_lists.h"
#include "app/ui/guarded.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_text.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"
#include "xml/obj_model.h"

namespace wendrel::app {

// Connects the main window to its feed and topic lists: it writes starting lists unless running as
// a network client, loads each list into its tree view, and turns clicks, tree entry and undo into
// what the first tab shows. The mouse and expand handlers serve both trees, picking
// state.SelectedSourceIndex or SelectedTopicIndex by comparing the tree's address with SourceView.
// A released click then asks ShowFeedSelection or ShowTopicSelection for an optional FirstTabShow,
// and ShowInFirstTab applies it to the address box, tab caption, browser and seams. Panel and
// button handlers collapse, expand or return to a list's own page.
void TForm1::ProvideStartingLists() {
  // A network client's lists belong to the machine that polls: it writes none of its own.
  if (state.Setup.NetworkClientMode) return;
  // Each list file is paired with the name of its starting list, which is looked up under
  // programFolder_.
  const std::pair<std::filesystem::path, std::string_view> lists[] = {{state.SourceFileName, kStartingFeedList},
                                                                      {state.TopicFileName, kStartingTopicList}};
  for (const auto& list : lists) {
    // A list that cannot be made is reported and the other one still made; the tree then stays empty.
    Guarded([&] { ProvideStartingList(list.first, programFolder_ / list.second); });
  }
}

void TForm1::LoadSource() {
  SourceView->ShowTree(state.SourceDom->LoadTree(state.SelectedSourceIndex, state.OpenSourceNodes));
  // An unloaded list counts as zero feeds, so ListItemCount only ever sees a loaded document.
  const int feeds = state.SourceDom->loaded() ? ListItemCount(state.SourceDom->dom().Document()) : 0;
  MFeeds->setText(Caption(Q(FeedsMenuCaption(state.SourceDisplayName, feeds))));
  ShowFeedFailures();
  // An empty page leaves the browser showing what it already had.
  const std::string page = FeedListPageAfterLoad(SourceView->tree(), state.SourceFileName);
  if (!page.empty()) Web1->Navigate(QString::fromStdString(page));
}

void TForm1::LoadTopicSource() { TopicView->ShowTree(state.TopicDom->LoadTree(state.SelectedTopicIndex)); }

ReaderPages TForm1::FirstTabPages() const { return {state.SourceFileName, state.TopicFileName, state.NewsFolder}; }

// Each part of the show is optional and applied on its own, so a show may change only the caption,
// only the page, or several things at once.
void TForm1::ShowInFirstTab(const FirstTabShow& show) {
  if (show.address) Site->setEditText(Q(*show.address));
  if (show.caption) SetFirstTab(Q(*show.caption), show.image);
  // A page-showing result with no address clears the remembered address to an empty string.
  if (show.ShowsPage()) firstTabAddress_ = show.address.value_or(std::string());
  // A real page takes precedence; emptyPage only counts when no page is given.
  if (!show.page.empty())
    Web1->Navigate(Q(show.page));
  else if (show.emptyPage)
    Web1->ShowEmptyPage();
  // While a seam is unset, its fetch or search request is skipped without notice.
  if (!show.fetch.empty() && ShowArticlesSeam) ShowArticlesSeam(show.fetch);
  if (!show.searchPhrase.empty() && LocalSearchSeam) LocalSearchSeam(show.searchPhrase, show.caseSensitive);
}

void TForm1::LoadArticles() {
  const auto show =
      ShowFeedSelection(SourceView->tree(), state.SourceDom->dom().Document(), FirstTabPages(), state.TreeDragging);
  if (show) ShowInFirstTab(*show);
}

void TForm1::LoadTopics() {
  const auto show =
      ShowTopicSelection(TopicView->tree(), state.TopicDom->dom().Document(), FirstTabPages(), state.TreeDragging);
  if (show) ShowInFirstTab(*show);
}

void TForm1::MUndoClick() {
  const std::string caption = FirstTabCaption().toStdString();
  UndoRequest request{caption, state.Setup.NetworkClientMode,
                      [this](std::string_view message) { ShowMessage(Q(message), kMbIconExclamation, this); },
                      [this](std::string_view question) { return ConfirmYesNo(Q(question), this); }};
  // Any outcome other than Restored leaves both trees as they were.
  if (app::MUndoClick(request, *state.SourceDom, *state.TopicDom) != UndoOutcome::Restored) return;
  // The caption is read before the undo runs, and it decides which tree is redrawn.
  ShowAfterEdit(UndoConcernsTopics(caption) ? *TopicView : *SourceView);
}

// A press only records the node; what it shows waits for the release.
void TForm1::SourceViewMouseDown(ListTreeView& tree, int node) {
  (&tree == SourceView ? state.SelectedSourceIndex : state.SelectedTopicIndex) = node;
}

void TForm1::SourceViewMouseUp(ListTreeView& tree, std::optional<int> node, Qt::MouseButton button) {
  // Every release brings the first tab forward, even one that lands off any node.
  PageControl->setCurrentIndex(0);
  if (!node) return;
  (&tree == SourceView ? state.SelectedSourceIndex : state.SelectedTopicIndex) = *node;
  // A right click still records the node but loads nothing.
  if (button == Qt::RightButton) return;
  if (&tree == SourceView) {
    LoadArticles();
  } else {
    LoadTopics();
  }
}

void TForm1::SourceViewExpanded(ListTreeView& tree, int node) {
  // Expanding a node also selects it, so the view and the stored index agree.
  tree.SelectNode(node);
  (&tree == SourceView ? state.SelectedSourceIndex : state.SelectedTopicIndex) = node;
}

void TForm1::SourceViewEnter() { ShowTreeEntered(ListKind::Feeds); }

void TForm1::TopicViewEnter() { ShowTreeEntered(ListKind::Topics); }

void TForm1::ShowTreeEntered(ListKind tree) {
  if (const auto show = ShowOnTreeEnter(tree, FirstTabCaption().toStdString(), FirstTabPages())) ShowInFirstTab(*show);
}

void TForm1::NavPopupPopup() {
  const bool topics = TopicTreeActive();
  NMEdit->setText(topics ? "Edit Topic" : "Edit Feed");
  NMDelete->setText(topics ? "Delete Topic" : "Delete Feed");
  NMAddFeed->setText(topics ? "Add Topic" : "Add Feed");
  NMUndo->setText(topics ? "Undo Last Topic Edit" : "Undo Last Feed Edit");
  ListTreeView& tree = ActiveTree();
  const std::optional<int> node = tree.SelectedNode();
  // With no node selected only the commands that need none are offered.
  const bool category = node && tree.tree().node(*node).IsCategory();
  NMRenameCategory->setVisible(category);
  NMDeleteCategory->setVisible(category);
  NMEdit->setVisible(node && !category);
  NMDelete->setVisible(node && !category);
}

// The popup opens at a fixed offset from the window's position, not at the cursor.
void TForm1::MEditClick() { NavPopup->popup(pos() + QPoint(40, 45)); }

// LoadSource hands these nodes to LoadTree, so a reload reopens the same branches.
void TForm1::CollectOpenNodes() { state.OpenSourceNodes = SourceView->ExpandedNodes(); }

void TForm1::FeedTitlePanelClick() {
  Web1->Navigate(LocalAddress(state.SourceFileName));
  SetFirstTab(Q(kFeedsCaption), -1);
}

void TForm1::TopicTitlePanelClick() {
  Web1->Navigate(LocalAddress(state.TopicFileName));
  SetFirstTab(Q(kTopicsCaption), -1);
}

void TForm1::ShrinkBtnClick() {
  Site->setEditText(QString());
  SourceView->collapseAll();
  // The stored index is reset together with the view's selection, so both point at the top node.
  state.SelectedSourceIndex = 0;
  SourceView->SelectNode(0);
  SetFirstTab(Q(kFeedsCaption), -1);
  Web1->Navigate(LocalAddress(state.SourceFileName));
}

void TForm1::ShrinkTopicBtnClick() {
  // Only the view changes here: the topic index, the address box and the page are left as they
  // are.
  TopicView->collapseAll();
  TopicView->SelectNode(0);
}

void TForm1::ExpandBtnClick() { SourceView->expandAll(); }

void TForm1::ExpandTopicBtnClick() { TopicView->expandAll(); }

}  // namespace wendrel::app
