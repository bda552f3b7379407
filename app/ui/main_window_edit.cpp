// The main window's tree edits: the tree menu's commands and drag and drop, on the list's document.
#include "app/browse/first_tab.h"
#include "app/store/list_lines.h"
#include "app/ui/add_topic_form.h"
#include "app/ui/edit_form.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_text.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"
#include "app/widgets/input_box.h"
#include "xml/obj_model.h"

namespace wendrel::app {

// Builds the callbacks the shared edit commands use to reach the user; each one opens its dialog
// with this window as parent, so one ListEditUi serves both trees.
ListEditUi TForm1::EditUi() {
  ListEditUi ui;
  ui.showMessage = [this](std::string_view message) { ShowMessage(Q(message), kMbIconExclamation, this); };
  ui.confirm = [this](std::string_view question) { return ConfirmYesNo(Q(question), this); };
  ui.inputBox = [this](std::string_view caption, std::string_view prompt,
                       std::string_view preset) -> std::optional<std::string> {
    const auto text = InputBox(Q(caption), Q(prompt), Q(preset), this);
    // A cancelled input box gives nullopt, which lets the edit command tell a cancel apart from an
    // empty entry.
    if (!text) return std::nullopt;
    return text->toStdString();
  };
  ui.chooseCategoryLevel = [this] {
    // The wider buttons hold only for this box: the size is reset right after, so later message
    // boxes get the default size.
    SetMessageBoxButtonSize({kCategoryLevelButtonWidth, 0});
    const int answer = ShowButtonMessageBox(Q(kCategoryLevelQuestion), Q(kCategoryLevelCaption),
                                            Q(kCategoryLevelButtons), kMbIconQuestion, {}, this);
    SetMessageBoxButtonSize({});
    // The button answer is matched against CategoryLevel's own values; any other answer, such as
    // closing the box, counts as Cancel.
    switch (answer) {
      case static_cast<int>(CategoryLevel::Same): return CategoryLevel::Same;
      case static_cast<int>(CategoryLevel::Sub): return CategoryLevel::Sub;
      default: return CategoryLevel::Cancel;
    }
  };
  ui.editFeed = [this](FeedEditValues& values) { EditForm->Execute(values); };
  ui.editTopic = [this](TopicValues& values, std::string_view caption, std::string_view button) {
    TAddTopicForm form(values, Q(caption), Q(button), this);
    // The form edits values in place, and its result goes back to the edit command, which decides
    // whether to save.
    return form.Execute(values);
  };
  return ui;
}

// The tree is chosen by address: SourceView edits the feed document, and any other tree edits the
// topic document.
ListEdit TForm1::EditOf(ListTreeView& tree, const ListEditUi& ui) {
  const bool feeds = &tree == SourceView;
  return {feeds ? *state.SourceDom : *state.TopicDom, tree.tree(), feeds ? ListKind::Feeds : ListKind::Topics,
          state.Setup.NetworkClientMode, ui};
}

void TForm1::ReloadTree(ListTreeView& tree) {
  if (&tree == SourceView) {
    LoadSource();
  } else {
    LoadTopicSource();
  }
}

void TForm1::AfterEdit(ListTreeView& tree, const EditOutcome& outcome) {
  // Only a saved edit changes the window; any other status leaves the tree, the selection and the
  // first tab as they are.
  if (outcome.status != EditStatus::Saved) return;
  const bool feeds = &tree == SourceView;
  // Open nodes are recorded only for the feed tree, and before ShowAfterEdit reloads and rebuilds
  // it.
  if (feeds && outcome.collectOpenNodes) CollectOpenNodes();
  // A negative selectIndex keeps the stored selection, as the OPML merges do by passing -1.
  if (outcome.selectIndex >= 0) (feeds ? state.SelectedSourceIndex : state.SelectedTopicIndex) = outcome.selectIndex;
  ShowAfterEdit(tree);
}

void TForm1::ShowAfterEdit(ListTreeView& tree) {
  // The reload comes first so the selection is shown from the rebuilt tree; one set of pages is
  // then used for both the selection and the first tab.
  ReloadTree(tree);
  const bool feeds = &tree == SourceView;
  const ReaderPages pages = FirstTabPages();
  const auto selection =
      feeds ? ShowFeedSelection(tree.tree(), state.SourceDom->dom().Document(), pages, state.TreeDragging)
            : ShowTopicSelection(tree.tree(), state.TopicDom->dom().Document(), pages, state.TreeDragging);
  ShowInFirstTab(app::ShowAfterEdit(selection, feeds ? ListKind::Feeds : ListKind::Topics, pages));
}

void TForm1::NMAddCategoryClick() {
  ListTreeView& tree = ActiveTree();
  const ListEditUi ui = EditUi();
  const ListEdit edit = EditOf(tree, ui);
  AfterEdit(tree, app::NMAddCategoryClick(edit, tree.SelectedNode()));
}

void TForm1::NMRenamePublisherClick() {
  ListTreeView& tree = ActiveTree();
  const std::optional<int> node = tree.SelectedNode();
  // With nothing selected there is nothing to rename, so the command stops before any dialog is
  // built.
  if (!node) return;
  const ListEditUi ui = EditUi();
  const ListEdit edit = EditOf(tree, ui);
  AfterEdit(tree, app::NMRenamePublisherClick(edit, *node, state.Setup.NewsFolder, state.Topic));
}

void TForm1::NMUnsubscribeClick() {
  ListTreeView& tree = ActiveTree();
  const std::optional<int> node = tree.SelectedNode();
  if (!node) return;
  const ListEditUi ui = EditUi();
  const ListEdit edit = EditOf(tree, ui);
  AfterEdit(tree, app::NMUnsubscribeClick(edit, *node));
}

void TForm1::MAddTopicClick() {
  const ListEditUi ui = EditUi();
  // Topics are always added to the topic tree, whichever tree is active.
  const ListEdit edit = EditOf(*TopicView, ui);
  // Clearing state.Topic makes the add form start from empty values; AddTopic fills it in.
  state.Topic = {};
  AfterEdit(*TopicView, app::AddTopic(edit, TopicView->SelectedNode(), state.Topic));
}

void TForm1::SourceViewDragDrop(ListTreeView& tree, int dragged, std::optional<int> target) {
  const ListEditUi ui = EditUi();
  // The tree the drop happened in is passed through, so the same handler serves both lists.
  const ListEdit edit = EditOf(tree, ui);
  AfterEdit(tree, app::SourceViewDragDrop(edit, dragged, target));
}

}  // namespace wendrel::app
