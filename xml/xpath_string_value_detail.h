#pragma once

#include <string>

namespace wendrel::xml {

class TXpNode;

// The string value of a node as expressions see it: the value of an attribute, a text, a CDATA section, a
// comment or a processing instruction; for an element or a document the text of all its text and CDATA
// descendants in document order.
std::u16string XpStringValue(const TXpNode& node);

}  // namespace wendrel::xml
