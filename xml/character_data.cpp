/*
 * Implements the character-data node kinds (text, CDATA sections and comments), plus processing
 * instructions, entity references and document fragments. Each class has a constructor that fixes
 * its node type and name, and a shallow clone. Every clone makes an empty node of the same class
 * and copies the shared node fields into it with CopyNodeFieldsTo.
 */
#include "xml/character_data.h"

#include <algorithm>

namespace wendrel::xml {

// Appends through MutableNodeValue, in place on the stored value.
void TXpCharacterData::AppendData(const std::u16string& text) { MutableNodeValue() += text; }

TXpText::TXpText(std::u16string data) : TXpText(TEXT_NODE, u"#text", std::move(data)) {}

// This form lets TXpCDataSection reuse the text class with its own node type and name.
TXpText::TXpText(int nodeType, std::u16string_view name, std::u16string data)
    : TXpCharacterData(nodeType, name, std::move(data)) {}

// True for an empty value too, since all_of holds over no characters. Only tab, LF, CR and blank
// count as white space.
bool TXpText::IsWhitespace() const {
  return std::all_of(NodeValue().begin(), NodeValue().end(),
                     [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; });
}

Ref<TXpNode> TXpText::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpText>();
  CopyNodeFieldsTo(*copy);
  return copy;
}

TXpCDataSection::TXpCDataSection(std::u16string data)
    : TXpText(CDATA_SECTION_NODE, u"#cdata-section", std::move(data)) {}

Ref<TXpNode> TXpCDataSection::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpCDataSection>();
  CopyNodeFieldsTo(*copy);
  return copy;
}

TXpComment::TXpComment(std::u16string data) : TXpCharacterData(COMMENT_NODE, u"#comment", std::move(data)) {}

Ref<TXpNode> TXpComment::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpComment>();
  CopyNodeFieldsTo(*copy);
  return copy;
}

TXpProcessingInstruction::TXpProcessingInstruction(std::u16string_view target, std::u16string data)
    : TXpNode(PROCESSING_INSTRUCTION_NODE, target, std::move(data)) {}

Ref<TXpNode> TXpProcessingInstruction::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpProcessingInstruction>(u"", u"");
  CopyNodeFieldsTo(*copy);
  return copy;
}

TXpEntityReference::TXpEntityReference(std::u16string_view name) : TXpNode(ENTITY_REFERENCE_NODE, name) {}

Ref<TXpNode> TXpEntityReference::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpEntityReference>(u"");
  CopyNodeFieldsTo(*copy);
  return copy;
}

TXpDocumentFragment::TXpDocumentFragment() : TXpNode(DOCUMENT_FRAGMENT_NODE, u"#document-fragment") {}

Ref<TXpNode> TXpDocumentFragment::CloneShallow() const {
  Ref<TXpNode> copy = MakeRef<TXpDocumentFragment>();
  CopyNodeFieldsTo(*copy);
  return copy;
}

}  // namespace wendrel::xml
