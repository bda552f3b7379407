#pragma once

#include <functional>

#include "xml/node.h"

namespace wendrel::xslt {

// Asked when two rules of equal rank match a node; code 0 for templates, 3 for strip rules. The handler may
// change raiseError (preset by the caller); when it stays set the conflict raises EXpXSLException, otherwise
// the rule that comes last in the style sheet wins.
using TXpResolveConflictEvent = std::function<void(xml::TXpNode* node, int code, bool& raiseError)>;

// Import precedence first, then priority: the higher ranks first.
inline bool XpRanksAbove(int precedenceA, double priorityA, int precedenceB, double priorityB) {
  return precedenceA != precedenceB ? precedenceA > precedenceB : priorityA > priorityB;
}

// True when a stands after b in their document.
inline bool XpComesAfter(const xml::TXpNode* a, const xml::TXpNode* b) { return a && b && a->IsBeforeInDocument(b); }

}  // namespace wendrel::xslt
