#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/list_file.h"
#include "app/store/list_tree.h"

namespace wendrel::app {

inline constexpr std::string_view kNetworkClientDragRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot reconfigure navigation.\r"
    "Please contact your network administrator for more information.";
inline constexpr std::string_view kNetworkClientDeleteRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot Delete.\r"
    "Please contact your network administrator for more information.";
inline constexpr std::string_view kNetworkClientAddRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot Add.\r"
    "Please contact your network administrator for more information.";
inline constexpr std::string_view kNetworkClientRenameRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot Rename.\r"
    "Please contact your network administrator for more information.";
inline constexpr std::string_view kDragIntoItselfMessage = "You cannot drag a Catagory into itself.";
inline constexpr std::string_view kCategoryLevelQuestion = "Select Catagory Level to insert Catagory:";
inline constexpr std::string_view kCategoryLevelCaption = "Catagory Level";
inline constexpr std::string_view kCategoryLevelButtons = "Same &Category Level|&Sub-Category Level|&Cancel";
inline constexpr int kCategoryLevelButtonWidth = 120;
inline constexpr std::string_view kCategoryNeedsItemMessage = "Category must have at least one Item.";
inline constexpr std::string_view kNewTitleCaption = "New Title";
inline constexpr std::string_view kNewTitlePrompt = "Enter New Title";
inline constexpr std::string_view kAddTopicCaption = "Add Topic";
inline constexpr std::string_view kEditTopicCaption = "Edit Topic";
inline constexpr std::string_view kEditTopicButton = "Save Edit";
// The parent title the feed editor gets for a feed at the top level.
inline constexpr std::string_view kTopLevelParentTitle = "||||";

// "Are you sure you want to Delete this Feed?"
std::string DeleteQuestion(std::string_view kind);

enum class ListKind { Feeds, Topics };

// The answers of the category-level box, as the message box numbers its buttons.
enum class CategoryLevel { Same = 11, Sub = 12, Cancel = 13 };

// What the feed editor shows and may change.
struct FeedEditValues {
  std::string title;
  std::string stale;   // retention count as decimal text
  std::string period;  // "0" hours, "1" days, "2" weeks, "3" months
  std::string address;
  std::string parentTitle;
};

// What the topic dialog shows and may change.
struct TopicValues {
  std::string phrase;
  bool caseSensitive = false;
  bool exactPhrase = false;
};

// The user's side of an edit: messages, questions and the dialogs. A member left unset shows nothing
// and answers No or Cancel.
struct ListEditUi {
  std::function<void(std::string_view message)> showMessage;
  // A Yes/No question; true for Yes.
  std::function<bool(std::string_view question)> confirm;
  // The input box; none when cancelled.
  std::function<std::optional<std::string>(std::string_view caption, std::string_view prompt, std::string_view preset)>
      inputBox;
  std::function<CategoryLevel()> chooseCategoryLevel;
  // The feed editor, shown modally; it may change the values.
  std::function<void(FeedEditValues& values)> editFeed;
  // The topic dialog with its caption and button text; true when the user accepted it.
  std::function<bool(TopicValues& values, std::string_view caption, std::string_view button)> editTopic;
};

// One edit of the feed list or the topic list. The tree is the one shown, built from the list's
// document; each command acts on the element of the node it is given, never on another entry that
// shares its title.
struct ListEdit {
  ListFile& list;
  const ListTree& tree;
  ListKind kind = ListKind::Feeds;
  bool networkClientMode = false;  // refuses edits of the feed list
  const ListEditUi& ui;
};

enum class EditStatus {
  Refused,    // a message said why; nothing written
  Cancelled,  // the user cancelled; at most the backup written
  Unchanged,  // nothing to change; at most the backup written
  Saved,      // the list file was written: reload the tree
};

struct EditOutcome {
  EditStatus status = EditStatus::Cancelled;
  int selectIndex = -1;           // the node to select after the reload
  bool collectOpenNodes = false;  // remember the expanded feed-tree nodes before reloading
};

// Each command backs the list up before its change and saves the list over its file; the caller
// then reloads the tree (ListFile::LoadTree) when the outcome is Saved. When the list cannot be saved
// the error is raised and the document in memory is reloaded from the file.

// "Delete Category", "Delete Feed", "Delete Topic".
EditOutcome NMUnsubscribeClick(const ListEdit& edit, int node);
// "Add Category": before a selected category, at the end of a selected entry's category, or at the
// top level when no node is selected.
EditOutcome NMAddCategoryClick(const ListEdit& edit, std::optional<int> node);
// "Rename Category" and "Edit Feed" (the feed's article file in the news folder is saved again, only
// when it loaded); in the topic tree "Edit Topic".
EditOutcome NMRenamePublisherClick(const ListEdit& edit, int node, const std::filesystem::path& newsFolder,
                                   TopicValues& topic);
EditOutcome EditTopic(const ListEdit& edit, int node, TopicValues& topic);
// Drops the dragged node on the target node (none: the drop point held no node).
EditOutcome SourceViewDragDrop(const ListEdit& edit, int dragged, std::optional<int> target);

// The entry element of a tree node: the category element of a category node, the item of a feed or
// topic. Raises StoreError when the tree does not match the document.
xml::TXpElement& NodeElement(const xml::TXpDocument& document, const ListTree& tree, int node);

}  // namespace wendrel::app
