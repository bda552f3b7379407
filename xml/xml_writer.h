#pragma once

#include <string>
#include <string_view>

namespace wendrel::xml {

class TXpNode;
class TXpNodeList;

// The markup of a node and its subtree. With the default settings every character outside
// printable ASCII is written as a numeric character reference, so the text is plain ASCII except
// inside comments and processing instructions.
std::u16string XpGetXmlText(const TXpNode& node);
// The same appended to out, written as if out were empty.
void XpAppendXmlText(const TXpNode& node, std::u16string& out);
// The markup of every node of a list, joined without separator.
std::u16string XpGetXmlText(const TXpNodeList& list);

// Appends text escaped for content (attributeMode false) or for a double-quoted attribute value,
// following the node's escape flag and its document's line-break settings.
void XpWriteEscaped(const TXpNode& node, std::u16string& out, std::u16string_view text, bool attributeMode);

}  // namespace wendrel::xml
