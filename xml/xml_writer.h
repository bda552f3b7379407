#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "xml/char_encoding.h"

namespace wendrel::xml {

class TXpNode;
class TXpNodeList;

// The markup of a node and its subtree. With the default settings every character outside
// printable ASCII is written as a numeric character reference, so the text is plain ASCII except
// inside comments and processing instructions.
std::u16string XpGetXmlText(const TXpNode& node);
// Receives markup in pieces, in document order.
using TXpMarkupSink = std::function<void(std::u16string_view piece)>;
// The markup of a node for output in encoding, handed to sink in pieces of a bounded size (a node's own text
// may make one longer), so that no whole-document text is built: UTF-8 and UTF-16 carry every character,
// which is then written as it is; under any other encoding characters outside printable ASCII stay
// references, as above.
void XpStreamXmlText(const TXpNode& node, TXpCharEncoding encoding, const TXpMarkupSink& sink);
// The markup of every node of a list, joined without separator.
std::u16string XpGetXmlText(const TXpNodeList& list);

// Appends text escaped for content (attributeMode false) or for a double-quoted attribute value,
// following the node's escape flag and its document's line-break settings, for output in encoding.
void XpWriteEscaped(const TXpNode& node, std::u16string& out, std::u16string_view text, bool attributeMode,
                    TXpCharEncoding encoding = ceUnknown);

}  // namespace wendrel::xml
