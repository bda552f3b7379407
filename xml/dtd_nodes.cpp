/*
 * Builds the DTD node classes; each constructor passes its node kind, name and, where there is
 * one, value to TXpNode and keeps the rest of the declaration in plain fields. Content models are
 * built from the top down: an element creates groups, and a group creates nested groups and named
 * particles. All of these go through CreateOwned, and appending them to the tree is left to the
 * caller. An attribute list creates its definitions the same way and copies any enumeration into
 * storage the definition owns.
 */
#include "xml/dtd_nodes_detail.h"

#include "xml/exceptions.h"

namespace wendrel::xml {

namespace {

// Upper bound of the content-type codes 0 to 4; SetContentType accepts exactly that range.
constexpr int kMaxContentType = 4;

}  // namespace

TXpDTDElement::TXpDTDElement(std::u16string name, int contentType) : TXpNode(DTD_ELEMENT_NODE, std::move(name)) {
  // Goes through the setter so that a bad constructor argument throws just as a later change
  // would, and no element exists with a type outside 0..4.
  SetContentType(contentType);
}

void TXpDTDElement::SetContentType(int value) {
  // For example 5 or -1 raises code 11 and leaves contentType_ as it was.
  if (value < 0 || value > kMaxContentType) throw TXpDOMException(MISSING_NODE_ERR);
  contentType_ = value;
}

Ref<TXpDTDElementGroup> TXpDTDElement::CreateElementGroup(int occurrence, int relation) {
  return CreateOwned<TXpDTDElementGroup>(occurrence, relation);
}

TXpDTDElementGroup::TXpDTDElementGroup(int occurrence, int relation)
    : TXpNode(DTD_ELEMENT_GROUP_NODE), Occurrence(occurrence), Relation(relation) {}

Ref<TXpDTDElementGroup> TXpDTDElementGroup::CreateElementGroup(int occurrence, int relation) {
  return CreateOwned<TXpDTDElementGroup>(occurrence, relation);
}

Ref<TXpDTDElementContent> TXpDTDElementGroup::CreateElementContent(const std::u16string& name, int occurrence,
                                                                   int relation) {
  return CreateOwned<TXpDTDElementContent>(name, occurrence, relation);
}

TXpDTDElementContent::TXpDTDElementContent(std::u16string name, int occurrence, int relation)
    : TXpNode(DTD_ELEMENT_CONTENT_NODE, std::move(name)), Occurrence(occurrence), Relation(relation) {}

TXpDTDAttlist::TXpDTDAttlist(std::u16string elementName) : TXpNode(DTD_ATTLIST_NODE, std::move(elementName)) {}

Ref<TXpDTDAttDefinition> TXpDTDAttlist::CreateAttDefinition(const std::u16string& name, int attrType,
                                                            const std::u16string& value, int valueType,
                                                            const std::vector<std::u16string>* enumeration) {
  // Only emptiness is checked here, not the characters of the name.
  if (name.empty()) throw TXpDOMException(INVALID_CHARACTER_ERR);
  auto definition = CreateOwned<TXpDTDAttDefinition>(name, attrType, value, valueType);
  // The caller's vector is copied, so it may change or go away once this returns; with nullptr the
  // field stays nullptr.
  if (enumeration) definition->Enumeration = std::make_unique<std::vector<std::u16string>>(*enumeration);
  return definition;
}

TXpDTDAttDefinition::TXpDTDAttDefinition(std::u16string name, int attrType, std::u16string value, int valueType)
    : TXpNode(DTD_ATT_DEFINITION_NODE, std::move(name), std::move(value)), AttrType(attrType), ValueType(valueType) {}

TXpDTDEntity::TXpDTDEntity(bool peFlag, std::u16string name, std::u16string value)
    : TXpNode(DTD_ENTITY_NODE, std::move(name), std::move(value)), PeFlag(peFlag) {}

TXpDTDNotation::TXpDTDNotation(std::u16string notationName, std::u16string publicId, std::u16string systemId)
    : TXpNode(DTD_NOTATION_NODE, std::move(notationName)),
      PublicId(std::move(publicId)),
      SystemId(std::move(systemId)) {}

}  // namespace wendrel::xml
