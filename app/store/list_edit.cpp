/*
 * Carries out the feed and topic list edits from the tree's menu and drag-and-drop on the list's
 * DOM. Each action maps a tree index to its element through NodeElement, which throws when tree
 * and list disagree. It then asks the user through the optional ui callbacks and runs the DOM
 * change inside SaveChange after Backup. A missing callback counts as a declined or cancelled
 * answer. The returned EditOutcome tells the caller which node to select and whether to collect
 * the open nodes again.
 */
#include "app/store/list_edit.h"

#include "app/feed/local_file_names.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/list_lines.h"
#include "app/store/list_views.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

void Show(const ListEdit& edit, std::string_view message) {
  if (edit.ui.showMessage) edit.ui.showMessage(message);
}

// Without a confirm callback the answer is no, so nothing is deleted.
bool Confirmed(const ListEdit& edit, std::string_view question) { return edit.ui.confirm && edit.ui.confirm(question); }

std::optional<std::string> NewTitleInput(const ListEdit& edit, std::string_view preset) {
  // Both a missing input box and an input box that returns nothing give nullopt, which callers
  // treat as a cancel.
  if (!edit.ui.inputBox) return std::nullopt;
  return edit.ui.inputBox(kNewTitleCaption, kNewTitlePrompt, preset);
}

bool RefusedInNetworkClientMode(const ListEdit& edit, std::string_view refusal) {
  // Only feed lists are guarded, and topic lists stay editable in network client mode. The refusal
  // is shown before true is returned.
  if (edit.kind != ListKind::Feeds || !edit.networkClientMode) return false;
  Show(edit, refusal);
  return true;
}

xml::TXpElement* FirstChildElement(const xml::TXpNode& parent, std::u16string_view name) {
  // Only direct children are searched, and the first element with the name is taken.
  for (const auto& child : parent.ChildNodes())
    if (child->NodeType() == xml::ELEMENT_NODE && child->NodeName() == name)
      return static_cast<xml::TXpElement*>(child.get());
  return nullptr;
}

xml::Ref<xml::TXpElement> NewTitle(xml::TXpDocument& document, std::string_view title) {
  xml::Ref<xml::TXpElement> element = document.CreateElement(u"title");
  // The title goes into a CDATA section, so characters such as < and & are stored as written.
  element->CreateChildCDataSection(xml::XpFromUtf8(title));
  return element;
}

// Replaces the entry's title element (its first content child) by one holding the new title.
void ReplaceTitle(xml::TXpElement& entry, std::string_view title) {
  xml::Ref<xml::TXpElement> newTitle = NewTitle(*entry.GetOwnerDocument(), title);
  xml::TXpNode* oldTitle = ContentChild(entry, 1);
  // An entry with no content child gets the new title appended rather than failing.
  if (oldTitle)
    entry.ReplaceChild(newTitle, oldTitle);
  else
    entry.AppendChild(newTitle);
}

// Where new top-level categories go: the channel element, or the document element without one.
xml::TXpElement& TopLevel(const xml::TXpDocument& document) {
  xml::TXpElement* root = document.GetDocumentElement();
  // A list that failed to load has no document element, and without this check the new category
  // would have nowhere to go.
  if (!root) throw StoreError("The list did not load; it cannot be edited");
  xml::TXpElement* channel = FirstChildElement(*root, u"channel");
  return channel ? *channel : *root;
}

bool IsAncestor(const ListTree& tree, int ancestor, int node) {
  // Walks parent indices up to the root's -1. A node is not its own ancestor, so callers check
  // equality separately.
  for (int up = tree.node(node).parent; up != -1; up = tree.node(up).parent)
    if (up == ancestor) return true;
  return false;
}

xml::TXpDocument& DocumentOf(const ListEdit& edit) { return edit.list.dom().Document(); }

EditOutcome Saved(int selectIndex, bool collectOpenNodes) { return {EditStatus::Saved, selectIndex, collectOpenNodes}; }

// The feed's article file in the news folder; a document without an element when it did not load.
std::unique_ptr<xml::TXpObjModel> LoadArticleFile(const std::filesystem::path& articleFile) {
  // The returned model is never null; callers test GetDocumentElement to see whether the file
  // loaded.
  auto model = std::make_unique<xml::TXpObjModel>();
  std::string text;
  try {
    text = ReadFileBytes(articleFile);
  } catch (const StoreError&) {
    return model;  // a feed not yet fetched has no article file
  }
  model->SetLoadExternalEntities(false);
  // A failed parse is cleared, so a partly read file counts as not loaded.
  if (!model->LoadMemory(text.data(), text.size())) model->ClearDocument();
  return model;
}

EditOutcome EditFeed(const ListEdit& edit, int node, const std::filesystem::path& newsFolder) {
  xml::TXpElement& entry = NodeElement(DocumentOf(edit), edit.tree, node);
  const ListTreeNode& shown = edit.tree.node(node);
  xml::TXpElement* url = FirstChildElement(entry, u"xmlurl");

  FeedEditValues before;
  before.title = shown.text;
  // A top-level node shows kTopLevelParentTitle as its parent.
  before.parentTitle = shown.parent == -1 ? std::string(kTopLevelParentTitle) : edit.tree.node(shown.parent).text;
  if (url) {
    before.address = NodeText(*url);
    before.stale = xml::XpToUtf8(url->GetAttribute(u"stale"));
    before.period = xml::XpToUtf8(url->GetAttribute(u"period"));
  }
  // The file is named from the address as the list holds it, matching ResponseArticleFile for a
  // known feed.
  std::filesystem::path articleFile = newsFolder / Strip(before.address);
  // The article file is read before the dialog runs and written back to the same path after the
  // list change.
  std::unique_ptr<xml::TXpObjModel> articles =
      before.address.empty() ? std::make_unique<xml::TXpObjModel>() : LoadArticleFile(articleFile);

  FeedEditValues after = before;
  if (edit.ui.editFeed) edit.ui.editFeed(after);
  // An emptied title counts as no change, so the old title stays. Only title, stale and period are
  // written back from the dialog's values.
  bool newTitle = !after.title.empty() && after.title != before.title;
  // Retention can only change when the entry has an xmlurl element, because the attributes live
  // there.
  bool newRetention = url && (after.stale != before.stale || after.period != before.period);
  // Returning here comes before Backup, so an unchanged edit touches neither the list nor the
  // article file.
  if (!newTitle && !newRetention) return {EditStatus::Unchanged, node, false};

  edit.list.Backup();
  edit.list.SaveChange([&] {
    if (url) {
      url->SetAttribute(u"stale", xml::XpFromUtf8(after.stale));
      url->SetAttribute(u"period", xml::XpFromUtf8(after.period));
    }
    if (newTitle) ReplaceTitle(entry, after.title);
  });
  // Only a document that loaded is written back: saving an empty one would wipe the stored articles.
  if (xml::TXpElement* rss = articles->GetDocumentElement()) ReplaceFile(articleFile, ArticleFileText(*rss));
  return Saved(node, true);
}

EditOutcome RenameCategory(const ListEdit& edit, int node) {
  xml::TXpElement& entry = NodeElement(DocumentOf(edit), edit.tree, node);
  // The current title is the input box's preset.
  std::string title = ChildText(entry, 1);
  std::optional<std::string> input = NewTitleInput(edit, title);
  if (!input) return {EditStatus::Cancelled, node, false};
  // An emptied or equal title counts as Unchanged, not Cancelled.
  if (input->empty() || *input == title) return {EditStatus::Unchanged, node, false};
  edit.list.Backup();
  edit.list.SaveChange([&] { ReplaceTitle(entry, *input); });
  // Open nodes are collected again only for feed lists.
  return Saved(node, edit.kind == ListKind::Feeds);
}

// The phrase of a stored topic title: quotes around it mark an exact phrase.
TopicValues StoredTopic(const xml::TXpElement& entry) {
  TopicValues topic;
  std::string title = ChildText(entry, 1);
  topic.exactPhrase = !title.empty() && title.front() == '"';
  // For example, the title "rss feed" with its two quotes (10 characters) gives substr(1, 8),
  // which is rss feed, unquoted.
  topic.phrase = topic.exactPhrase ? title.substr(1, title.size() >= 2 ? title.size() - 2 : 0) : title;
  // Without a topic child, caseSensitive keeps TopicValues' default.
  if (const xml::TXpElement* match = FirstChildElement(entry, u"topic"))
    topic.caseSensitive = StrToBool(xml::XpToUtf8(match->GetAttribute(u"case")));
  return topic;
}

}  // namespace

std::string DeleteQuestion(std::string_view kind) {
  // For example, "Feed" gives "Are you sure you want to Delete this Feed?".
  return "Are you sure you want to Delete this " + std::string(kind) + "?";
}

xml::TXpElement& NodeElement(const xml::TXpDocument& document, const ListTree& tree, int node) {
  // A tree index is taken as a position in ListTreeElements' order. It throws when the index is
  // out of range, the counts differ or the element's title differs from the shown text, so a stale
  // tree never edits the wrong entry.
  std::vector<xml::TXpElement*> elements = ListTreeElements(document);
  if (node < 0 || node >= tree.size() || elements.size() != static_cast<std::size_t>(tree.size()) ||
      ChildText(*elements[static_cast<std::size_t>(node)], 1) != tree.node(node).text)
    throw StoreError("The tree no longer matches its list; reload the list before editing it");
  return *elements[static_cast<std::size_t>(node)];
}

EditOutcome NMUnsubscribeClick(const ListEdit& edit, int node) {
  if (RefusedInNetworkClientMode(edit, kNetworkClientDeleteRefusal)) return {EditStatus::Refused};
  xml::TXpElement& entry = NodeElement(DocumentOf(edit), edit.tree, node);
  bool category = edit.tree.node(node).IsCategory();
  std::string_view kind = category ? "Category" : edit.kind == ListKind::Topics ? "Topic" : "Feed";
  if (!Confirmed(edit, DeleteQuestion(kind))) return {EditStatus::Cancelled, node, false};
  edit.list.Backup();
  // Removing the element from its parent takes its whole subtree, so a category goes with its
  // contents.
  edit.list.SaveChange([&] { entry.ParentNode()->RemoveChild(&entry); });
  // The expanded nodes stay as remembered when a category goes.
  return Saved(node - 1, edit.kind == ListKind::Feeds && !category);
}

EditOutcome NMAddCategoryClick(const ListEdit& edit, std::optional<int> node) {
  if (RefusedInNetworkClientMode(edit, kNetworkClientAddRefusal)) return {EditStatus::Refused};
  xml::TXpDocument& document = DocumentOf(edit);
  xml::TXpElement* entry = node ? &NodeElement(document, edit.tree, *node) : nullptr;
  xml::TXpElement& topLevel = TopLevel(document);
  // Backup runs before the title is asked for, so it also runs when the input is cancelled.
  edit.list.Backup();
  int selectIndex = node.value_or(-1);
  std::optional<std::string> title = NewTitleInput(edit, entry ? ChildText(*entry, 1) : std::string());
  if (!title) return {EditStatus::Cancelled, selectIndex, false};
  edit.list.SaveChange([&] {
    xml::Ref<xml::TXpElement> category = document.CreateElement(u"category");
    category->AppendChild(NewTitle(document, *title));
    // With no node, the category goes at the end of the top level. Before a selected category, it
    // goes as that category's sibling. After a selected item, it goes at the end of the item's
    // parent.
    if (!entry)
      topLevel.AppendChild(category);
    else if (edit.tree.node(*node).IsCategory())
      entry->ParentNode()->InsertBefore(category, entry);
    else
      entry->ParentNode()->AppendChild(category);
  });
  return Saved(selectIndex, edit.kind == ListKind::Feeds);
}

EditOutcome NMRenamePublisherClick(const ListEdit& edit, int node, const std::filesystem::path& newsFolder,
                                   TopicValues& topic) {
  // Topic lists go to EditTopic before the network client check, which concerns only feed lists
  // anyway.
  if (edit.kind == ListKind::Topics) return EditTopic(edit, node, topic);
  if (RefusedInNetworkClientMode(edit, kNetworkClientRenameRefusal)) return {EditStatus::Refused};
  return edit.tree.node(node).IsCategory() ? RenameCategory(edit, node) : EditFeed(edit, node, newsFolder);
}

EditOutcome EditTopic(const ListEdit& edit, int node, TopicValues& topic) {
  xml::TXpDocument& document = DocumentOf(edit);
  xml::TXpElement& entry = NodeElement(document, edit.tree, node);
  if (edit.tree.node(node).IsCategory()) return RenameCategory(edit, node);
  // topic is overwritten with the stored values as the dialog's preset, and the caller sees
  // whatever the dialog leaves in it.
  topic = StoredTopic(entry);
  if (!edit.ui.editTopic || !edit.ui.editTopic(topic, kEditTopicCaption, kEditTopicButton))
    return {EditStatus::Cancelled, node, false};
  // An emptied phrase would leave a topic that matches nothing; the old one stays.
  if (topic.phrase.empty()) return {EditStatus::Unchanged, node, false};
  edit.list.Backup();
  edit.list.SaveChange([&] { entry.ParentNode()->ReplaceChild(NewTopicEntry(document, topic), &entry); });
  return Saved(node, false);
}

EditOutcome SourceViewDragDrop(const ListEdit& edit, int dragged, std::optional<int> target) {
  if (RefusedInNetworkClientMode(edit, kNetworkClientDragRefusal)) return {EditStatus::Refused};
  // No target, or a drop onto itself, is a cancel.
  if (!target || *target == dragged) return {EditStatus::Cancelled};
  // Dropping a node into one of its own descendants is refused.
  if (IsAncestor(edit.tree, dragged, *target)) {
    Show(edit, kDragIntoItselfMessage);
    return {EditStatus::Refused};
  }
  xml::TXpDocument& document = DocumentOf(edit);
  xml::TXpElement& draggedEntry = NodeElement(document, edit.tree, dragged);
  xml::TXpElement& targetEntry = NodeElement(document, edit.tree, *target);
  bool targetIsCategory = edit.tree.node(*target).IsCategory();
  // Removing the dragged entry above the target shifts the target up by one. For example, dragging
  // 2 onto 6 selects 5, while dragging 6 onto 2 selects 2.
  int selectIndex = *target - (dragged < *target ? 1 : 0);
  bool feeds = edit.kind == ListKind::Feeds;
  edit.list.Backup();

  if (!edit.tree.node(dragged).IsCategory()) {
    edit.list.SaveChange([&] {
      // InsertEntry places by tree index, so it runs while the DOM still matches the tree, and the
      // original is removed only afterwards.
      InsertEntry(document, edit.tree, *target, xml::RefCast<xml::TXpElement>(draggedEntry.CloneNode(true)));
      draggedEntry.ParentNode()->RemoveChild(&draggedEntry);
    });
    return Saved(selectIndex, feeds);
  }

  // A missing chooser counts as a cancel.
  CategoryLevel level = edit.ui.chooseCategoryLevel ? edit.ui.chooseCategoryLevel() : CategoryLevel::Cancel;
  if (level == CategoryLevel::Cancel) return {EditStatus::Cancelled};
  // A Same-level move is refused when either the dragged or the target node has no children in the
  // tree.
  if (level == CategoryLevel::Same && (edit.tree.Children(dragged).empty() || edit.tree.Children(*target).empty())) {
    Show(edit, kCategoryNeedsItemMessage);
    return {EditStatus::Refused};
  }
  edit.list.SaveChange([&] {
    // A deep clone, so the category's contents move with it.
    xml::Ref<xml::TXpNode> copy = draggedEntry.CloneNode(true);
    // Sub onto a category appends the copy as its last child. Same, or Sub onto an item, puts the
    // copy before the target as its sibling.
    if (level == CategoryLevel::Sub && targetIsCategory)
      targetEntry.AppendChild(copy);
    else
      targetEntry.ParentNode()->InsertBefore(copy, &targetEntry);
    draggedEntry.ParentNode()->RemoveChild(&draggedEntry);
  });
  return Saved(selectIndex, feeds);
}

}  // namespace wendrel::app
