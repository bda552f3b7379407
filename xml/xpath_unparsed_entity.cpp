/*
 * Looks up a name among the DTD's entity declarations and returns its system identifier resolved
 * against the declaration's base URI. It raises TXpXPathException when there is no DTD, when the
 * name has more than one general declaration, or when the entity has no notation name.
 */
#include "xml/xpath_unparsed_entity_detail.h"

#include "xml/document.h"
#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/messages.h"
#include "xml/string_utils.h"
#include "xml/xpath_exception_detail.h"

namespace wendrel::xml {

std::u16string XpUnparsedEntityUri(TXpDocument* document, const std::u16string& name) {
  TXpDocumentType* doctype = document ? document->GetDocType() : nullptr;
  if (!doctype) throw TXpXPathException(XpFormat(MessageId::NoDtdForUnparsedEntityUri, {std::u16string_view(name)}));
  std::unique_ptr<TXpNodeList> declarations = doctype->GetDescendants(DTD_ENTITY_NODE, name);
  const TXpDTDEntity* entity = nullptr;
  int count = 0;
  // Only general entities are counted. The last one seen is kept, but it is used only when it is
  // the single one.
  for (const auto& node : *declarations) {
    const auto* declaration = static_cast<const TXpDTDEntity*>(node.get());
    if (declaration->PeFlag) continue;  // parameter entities share no name space with general ones
    entity = declaration;
    ++count;
  }
  if (count > 1) throw TXpXPathException(XpFormat(MessageId::MultipleEntityDeclarations, {std::u16string_view(name)}));
  // A declaration without a notation name is a parsed entity, and it is refused like an undeclared
  // name.
  if (!entity || entity->NotationName.empty()) {
    throw TXpXPathException(XpFormat(MessageId::NotUnparsedEntity, {std::u16string_view(name)}));
  }
  return XpResolveFileName(entity->SystemId, entity->GetBaseURI());
}

}  // namespace wendrel::xml
