#pragma once

#include "xml/component.h"
#include "xml/node.h"
#include "xslt/filter_base.h"

namespace wendrel::xslt {

// True when result is what the html output method is chosen for: its first element is html (in any case)
// in no namespace, with only white space, comments and processing instructions before it. unwrap, when set,
// is an element made around output that came before any element; its children count in its place.
bool XpIsHtmlResult(const xml::TXpNode& result, const xml::TXpNode* unwrap);

// Sends a result tree to filter as the processor's events would have, unwrap standing for its children.
void XpReplayResult(TXpFilterBase& filter, xml::TXpComponent* sender, const xml::TXpNode& result,
                    const xml::TXpNode* unwrap);

}  // namespace wendrel::xslt
