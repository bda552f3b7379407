/*
 * Builds a result tree fragment from output events. Each node is appended under current_;
 * ElementStart and FormatObject move current_ down to the new element, and ElementEnd moves it
 * back up, never past the fragment's document. nonText_ records whether anything other than
 * escaped text arrived. Formatting objects are stored as plain elements with the "fo" namespace
 * declared on them.
 */
#include "xslt/fragment_filter_detail.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/element.h"
#include "xml/named_node_map.h"
#include "xml/utf8_text.h"
#include "xslt/fo_object.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

// current_ starts at the fragment's document, so top-level output becomes the document's own
// children.
TXpFragmentFilter::TXpFragmentFilter() : fragment_(xml::MakeRef<xml::TXpDocument>()), current_(fragment_.get()) {
  SetFilterKind("XML");
  // Each fragment is a tree of its own: its nodes' generated identifiers must differ from every other tree's.
  static std::atomic<std::int64_t> fragments{0};
  // The counter is atomic, so fragments built on different threads still get distinct prefixes.
  // Because it is pre-incremented, the first fragment uses "f1".
  fragment_->GeneratedIdPrefix = u"f" + xml::XpFromUtf8(std::to_string(++fragments));
}

// Only escaped text merges, and only with escaped text. Text with escaping disabled stays a node
// of its own so its flag survives, and it counts as non-text.
void TXpFragmentFilter::Append(const Ref<TXpNode>& node) {
  // Adjacent text joins into one node, as in any tree the parser builds.
  if (node->NodeType() == xml::TEXT_NODE && node->Escape()) {
    TXpNode* last = current_->GetLastChild();
    if (last && last->NodeType() == xml::TEXT_NODE && last->Escape()) {
      last->SetNodeValue(last->NodeValue() + node->NodeValue());
      return;
    }
  } else {
    nonText_ = true;
  }
  current_->AppendChild(node);
}

void TXpFragmentFilter::Attribute(TXpComponent*, const std::u16string& Name, const std::u16string& Value) {
  nonText_ = true;
  // An attribute written at top level, where current_ is the document, is dropped but still marks
  // the fragment as holding non-text.
  if (current_->NodeType() == xml::ELEMENT_NODE) static_cast<xml::TXpElement*>(current_)->SetAttribute(Name, Value);
}

void TXpFragmentFilter::CDATASection(TXpComponent*, const std::u16string& Text, bool) {
  // A CDATA section is stored as ordinary escaped text, so it can merge with neighbouring text.
  Append(fragment_->CreateTextNode(Text));
}

void TXpFragmentFilter::Comment(TXpComponent*, const std::u16string& Text) { Append(fragment_->CreateComment(Text)); }

void TXpFragmentFilter::ElementEnd(TXpComponent*, const std::u16string&) {
  // An unbalanced end at top level leaves current_ on the document.
  if (current_ != fragment_.get() && current_->ParentNode()) current_ = current_->ParentNode();
}

void TXpFragmentFilter::ElementStart(TXpComponent*, const std::u16string& Name) {
  Ref<xml::TXpElement> element = fragment_->CreateElement(Name);
  Append(element);
  current_ = element.get();
}

void TXpFragmentFilter::FormatObject(TXpComponent*, TXpNode* Object) {
  // The element is built with the object's node name and then given the fragment as owner. Only
  // attributes are copied here; its children arrive through later events.
  Ref<xml::TXpElement> element = xml::MakeRef<xml::TXpElement>(Object->NodeName());
  element->SetOwnerDocument(fragment_.get());
  // The copy left its style sheet behind: the element declares the namespace of its "fo" prefix itself.
  element->SetAttribute(u"xmlns:fo", kXpFONamespace);
  if (const xml::TXpNamedNodeMap* attributes = Object->Attributes())
    for (const auto& attribute : *attributes) element->SetAttribute(attribute->NodeName(), attribute->NodeValue());
  Append(element);
  current_ = element.get();
}

// Ending a formatting object follows the same path as ending any element.
void TXpFragmentFilter::FormatObjectEnd(TXpComponent* Sender) { ElementEnd(Sender, u""); }

void TXpFragmentFilter::ProcessingInstruction(TXpComponent*, const std::u16string& Name, const std::u16string& Value) {
  Append(fragment_->CreateProcessingInstruction(Name, Value));
}

void TXpFragmentFilter::Text(TXpComponent*, const std::u16string& Text) {
  // Empty text adds no node, so it neither splits merged text nor counts as output.
  if (!Text.empty()) Append(fragment_->CreateTextNode(Text));
}

void TXpFragmentFilter::TextNode(TXpComponent*, TXpNode* Node) {
  if (!Node || Node->NodeValue().empty()) return;
  Ref<xml::TXpText> text = fragment_->CreateTextNode(Node->NodeValue());
  // The escaping flag is copied, which decides below whether the text can merge.
  text->SetEscape(Node->Escape());
  Append(text);
}

}  // namespace wendrel::xslt
