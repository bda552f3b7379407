/*
 * Implements the document type node. The Create functions reject empty declaration names and build
 * declarations owned by the same document. GetDescendants adds the external subset's matches after
 * the node's own. TXpDTDConditional reuses this node under its own node type, with an empty name
 * and subset kind 0.
 */
#include "xml/document_type.h"

#include "xml/dtd_nodes_detail.h"
#include "xml/exceptions.h"

namespace wendrel::xml {

namespace {

// Only emptiness is checked; the character rules of XpIsValidNodeName do not apply to
// declarations.
void CheckDeclarationName(const std::u16string& name) {
  if (name.empty()) throw TXpDOMException(INVALID_CHARACTER_ERR);
}

}  // namespace

TXpDocumentType::TXpDocumentType(std::u16string name, int subsetKind)
    : TXpDocumentType(DOCUMENT_TYPE_NODE, std::move(name), subsetKind) {}

TXpDocumentType::TXpDocumentType(int nodeType, std::u16string name, int subsetKind)
    : TXpNode(nodeType, std::move(name)), subsetKind_(subsetKind) {}

Ref<TXpDTDElement> TXpDocumentType::CreateDTDElement(const std::u16string& name, int contentType) {
  CheckDeclarationName(name);
  return CreateOwned<TXpDTDElement>(name, contentType);
}

Ref<TXpDTDAttlist> TXpDocumentType::CreateDTDAttlist(const std::u16string& elementName) {
  CheckDeclarationName(elementName);
  return CreateOwned<TXpDTDAttlist>(elementName);
}

// The external identifiers and the notation name are set after construction, each copied as given,
// including empty values.
Ref<TXpDTDEntity> TXpDocumentType::CreateDTDEntity(bool peFlag, const std::u16string& name, const std::u16string& value,
                                                   const std::u16string& publicId, const std::u16string& systemId,
                                                   const std::u16string& notationName) {
  CheckDeclarationName(name);
  auto entity = CreateOwned<TXpDTDEntity>(peFlag, name, value);
  entity->PublicId = publicId;
  entity->SystemId = systemId;
  entity->NotationName = notationName;
  return entity;
}

Ref<TXpDTDNotation> TXpDocumentType::CreateDTDNotation(const std::u16string& notationName,
                                                       const std::u16string& publicId, const std::u16string& systemId) {
  CheckDeclarationName(notationName);
  return CreateOwned<TXpDTDNotation>(notationName, publicId, systemId);
}

// No name to check; type is stored as given.
Ref<TXpDTDConditional> TXpDocumentType::CreateDTDConditional(int type) { return CreateOwned<TXpDTDConditional>(type); }

std::unique_ptr<TXpNodeList> TXpDocumentType::GetDescendants(int nodeType, const std::u16string& name) const {
  std::unique_ptr<TXpNodeList> list = TXpNode::GetDescendants(nodeType, name);
  // The external subset's matches are appended after this node's own, which keeps internal
  // declarations first.
  if (externalSubset_) list->CopyList(externalSubset_->GetDescendants(nodeType, name).get());
  return list;
}

// The protected constructor takes the empty name directly, bypassing CheckDeclarationName.
TXpDTDConditional::TXpDTDConditional(int type) : TXpDocumentType(DTD_CONDITIONAL_NODE, u"", 0), type_(type) {}

}  // namespace wendrel::xml
