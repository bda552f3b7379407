#pragma once

#include <string>

namespace wendrel::xml {

class TXpDocument;

// The location of the unparsed entity of that name declared in the document's DTD, its system
// identifier resolved against the declaration's base URI. Raises TXpXPathException when the document has
// no DTD ("No DTD in document for unparsed-entity-uri(%s)"), when no unparsed entity of that name is
// declared ("Entity %s is not an unparsed entity.") and when the name is declared more than once.
std::u16string XpUnparsedEntityUri(TXpDocument* document, const std::u16string& name);

}  // namespace wendrel::xml
