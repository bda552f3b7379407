#include "xslt/fragment_filter.h"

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

TXpFragmentFilter::TXpFragmentFilter() : FFragment(xml::MakeRef<xml::TXpDocument>()), FCurrent(FFragment.get()) {
  SetFilterKind("XML");
  // Each fragment is a tree of its own: its nodes' generated identifiers must differ from every other tree's.
  static std::atomic<std::int64_t> fragments{0};
  FFragment->GeneratedIdPrefix = u"f" + xml::XpFromUtf8(std::to_string(++fragments));
}

void TXpFragmentFilter::Append(const Ref<TXpNode>& node) {
  // Adjacent text joins into one node, as in any tree the parser builds.
  if (node->NodeType() == xml::TEXT_NODE && node->Escape()) {
    TXpNode* last = FCurrent->GetLastChild();
    if (last && last->NodeType() == xml::TEXT_NODE && last->Escape()) {
      last->SetNodeValue(last->NodeValue() + node->NodeValue());
      return;
    }
  } else {
    FNonText = true;
  }
  FCurrent->AppendChild(node);
}

void TXpFragmentFilter::Attribute(TXpComponent*, const std::u16string& Name, const std::u16string& Value) {
  FNonText = true;
  if (FCurrent->NodeType() == xml::ELEMENT_NODE) static_cast<xml::TXpElement*>(FCurrent)->SetAttribute(Name, Value);
}

void TXpFragmentFilter::CDATASection(TXpComponent*, const std::u16string& Text, bool) {
  Append(FFragment->CreateTextNode(Text));
}

void TXpFragmentFilter::Comment(TXpComponent*, const std::u16string& Text) { Append(FFragment->CreateComment(Text)); }

void TXpFragmentFilter::ElementEnd(TXpComponent*, const std::u16string&) {
  if (FCurrent != FFragment.get() && FCurrent->ParentNode()) FCurrent = FCurrent->ParentNode();
}

void TXpFragmentFilter::ElementStart(TXpComponent*, const std::u16string& Name) {
  Ref<xml::TXpElement> element = FFragment->CreateElement(Name);
  Append(element);
  FCurrent = element.get();
}

void TXpFragmentFilter::FormatObject(TXpComponent*, TXpNode* Object) {
  Ref<xml::TXpElement> element = xml::MakeRef<xml::TXpElement>(Object->NodeName());
  element->SetOwnerDocument(FFragment.get());
  // The copy left its style sheet behind: the element declares the namespace of its "fo" prefix itself.
  element->SetAttribute(u"xmlns:fo", kXpFONamespace);
  if (const xml::TXpNamedNodeMap* attributes = Object->Attributes())
    for (const auto& attribute : *attributes) element->SetAttribute(attribute->NodeName(), attribute->NodeValue());
  Append(element);
  FCurrent = element.get();
}

void TXpFragmentFilter::FormatObjectEnd(TXpComponent* Sender) { ElementEnd(Sender, u""); }

void TXpFragmentFilter::ProcessingInstruction(TXpComponent*, const std::u16string& Name,
                                              const std::u16string& Value) {
  Append(FFragment->CreateProcessingInstruction(Name, Value));
}

void TXpFragmentFilter::Text(TXpComponent*, const std::u16string& Text) {
  if (!Text.empty()) Append(FFragment->CreateTextNode(Text));
}

void TXpFragmentFilter::TextNode(TXpComponent*, TXpNode* Node) {
  if (!Node || Node->NodeValue().empty()) return;
  Ref<xml::TXpText> text = FFragment->CreateTextNode(Node->NodeValue());
  text->SetEscape(Node->Escape());
  Append(text);
}

}  // namespace wendrel::xslt
