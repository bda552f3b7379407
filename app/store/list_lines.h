#pragma once

#include <optional>

#include "app/store/list_edit.h"
#include "xml/ref.h"

namespace wendrel::xml {
class TXpDocument;
class TXpElement;
}  // namespace wendrel::xml

namespace wendrel::app {

// A new topic entry: <item>, <title> with the phrase, <topic case="True|False"> with the phrase, </item>.
// The phrase is written through the document writer: a "]]>" in it splits the CDATA section, and
// characters beyond ASCII become character references.
xml::Ref<xml::TXpElement> NewTopicEntry(xml::TXpDocument& document, const TopicValues& topic);

// Puts a new entry beside a node: under a category as its first entry (right after its title), before
// a feed or topic in that entry's category.
void InsertEntry(const xml::TXpDocument& document, const ListTree& tree, int node,
                 const xml::Ref<xml::TXpElement>& entry);

// "Add Topic": shows the topic dialog and, for a non-empty phrase, inserts the topic beside the
// selected node (the top node when none is selected). The list is backed up first, so undo takes back
// exactly this addition.
EditOutcome AddTopic(const ListEdit& edit, std::optional<int> selected, TopicValues& topic);

}  // namespace wendrel::app
