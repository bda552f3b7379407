/*
 * Builds a new topic entry and splices it into the list document beside a tree node. AddTopic sets
 * the order: the dialog, then the empty checks, then NodeElement so that a mismatched tree raises
 * before the backup is overwritten, then the backup, and last the insertion inside SaveChange, so
 * that a failed insert or save reloads the document.
 */
#include "app/store/list_lines.h"

#include "app/store/content_children.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The title a topic is stored under: an exact phrase in quotes, the phrase as typed otherwise (quotes
// the user typed around it are dropped first).
std::string TopicTitle(const TopicValues& topic) {
  std::string phrase = topic.phrase;
  // Example: a phrase typed as "tax law" is 9 characters and keeps characters 1 to 7, which gives
  // tax law.
  if (!phrase.empty() && phrase.front() == '"') phrase = phrase.substr(1, phrase.size() >= 2 ? phrase.size() - 2 : 0);
  return topic.exactPhrase ? "\"" + phrase + "\"" : phrase;
}

xml::TXpNode* NextElement(xml::TXpNode* node) {
  // Whitespace text and other siblings that are not elements are skipped.
  for (xml::TXpNode* next = node ? node->GetNextSibling() : nullptr; next; next = next->GetNextSibling())
    if (next->NodeType() == xml::ELEMENT_NODE) return next;
  return nullptr;
}

}  // namespace

xml::Ref<xml::TXpElement> NewTopicEntry(xml::TXpDocument& document, const TopicValues& topic) {
  std::u16string title = xml::XpFromUtf8(TopicTitle(topic));
  xml::Ref<xml::TXpElement> item = document.CreateElement(u"item");
  item->CreateChildElement(u"title")->CreateChildCDataSection(title);
  xml::TXpElement* match = item->CreateChildElement(u"topic");
  match->SetAttribute(u"case", topic.caseSensitive ? u"True" : u"False");
  match->CreateChildCDataSection(title);
  return item;
}

void InsertEntry(const xml::TXpDocument& document, const ListTree& tree, int node,
                 const xml::Ref<xml::TXpElement>& entry) {
  xml::TXpElement& beside = NodeElement(document, tree, node);
  if (!tree.node(node).IsCategory()) {
    beside.ParentNode()->InsertBefore(entry, &beside);
    return;
  }
  // With no element after the title the category holds no entries yet, so the entry is appended.
  if (xml::TXpNode* firstEntry = NextElement(ContentChild(beside, 1)))
    beside.InsertBefore(entry, firstEntry);
  else
    beside.AppendChild(entry);
}

EditOutcome AddTopic(const ListEdit& edit, std::optional<int> selected, TopicValues& topic) {
  int node = selected.value_or(0);
  // An unset dialog counts as a cancel.
  if (!edit.ui.editTopic || !edit.ui.editTopic(topic, kAddTopicCaption, kAddTopicCaption))
    return {EditStatus::Cancelled, node, false};
  if (topic.phrase.empty() || edit.tree.empty()) return {EditStatus::Unchanged, node, false};
  xml::TXpDocument& document = edit.list.dom().Document();
  // Called only for the StoreError it raises when the node does not match the document.
  NodeElement(document, edit.tree, node);
  edit.list.Backup();
  edit.list.SaveChange([&] { InsertEntry(document, edit.tree, node, NewTopicEntry(document, topic)); });
  return {EditStatus::Saved, node, false};
}

}  // namespace wendrel::app
