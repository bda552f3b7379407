/*
 * Keeps the xsl:strip-space and xsl:preserve-space rules as one compiled pattern per listed name,
 * sorted best first by import precedence and then priority. ShouldStrip takes the first rule that
 * matches and scans the rules ranked equal with it for conflicting rules from other elements.
 * StripDocument visits every element of a source tree through an explicit stack and strips each
 * one that ShouldStrip selects.
 */
#include "xslt/strip_manager_detail.h"

#include <algorithm>

#include "xml/string_utils.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

namespace {

// The code passed to OnResolveConflict for a strip-space conflict.
constexpr int kStripConflictCode = 3;

}  // namespace

void TXpStripManager::AddElement(xml::TXpElement* element, bool strip, int importPrecedence) {
  if (!element) return;
  // The flag is set even when the element lists no names, so StripDocument still walks the tree.
  if (strip) hasStripRules_ = true;
  for (const std::u16string& name : xml::XpSplitWhitespace(element->GetAttribute(u"elements"))) {
    // Each name gets its own pattern, compiled with the rule's element as the place where prefixes
    // resolve, and its priority comes from that pattern.
    Item item{xml::Ref<xml::TXpElement>(element), TXpPatternMaker().MakePattern(name, element), importPrecedence, 0,
              strip};
    item.Priority = item.Pattern->DefaultPriority();
    // upper_bound places a new rule after every rule of equal rank, so among equals the one added
    // first stays ahead.
    const auto place = std::upper_bound(items_.begin(), items_.end(), item, [](const Item& a, const Item& b) {
      return XpRanksAbove(a.ImportPrecedence, a.Priority, b.ImportPrecedence, b.Priority);
    });
    items_.insert(place, std::move(item));
  }
}

bool TXpStripManager::ShouldStrip(xml::TXpNode* element) const {
  auto candidate =
      std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.Pattern->Matches(element); });
  if (candidate == items_.end()) return false;
  const Item* winner = &*candidate;
  bool rivals = false;
  for (auto rival = candidate + 1; rival != items_.end(); ++rival) {
    // Because rules are sorted, the first rule ranked strictly below the candidate ends the run of
    // equally ranked rules.
    if (XpRanksAbove(candidate->ImportPrecedence, candidate->Priority, rival->ImportPrecedence, rival->Priority)) break;
    // Overlapping names in one element's list are not a conflict, only rules from different
    // elements.
    if (rival->Element == candidate->Element || !rival->Pattern->Matches(element)) continue;
    rivals = true;
    // Among equally ranked matches, the rule from the element that comes later wins.
    if (XpComesAfter(rival->Element.get(), winner->Element.get())) winner = &*rival;
  }
  if (rivals) {
    bool raiseError = true;
    // The handler may clear raiseError to accept the later rule instead of failing.
    if (OnResolveConflict) OnResolveConflict(element, kStripConflictCode, raiseError);
    if (raiseError) throw EXpXSLException(XslFormat(XslMessage::StripConflict, {XslQuote(element->NodeName())}));
  }
  // The winning rule decides: strip for xsl:strip-space, keep for xsl:preserve-space.
  return winner->Strip;
}

void TXpStripManager::StripDocument(xml::TXpDocument& document) const {
  if (!hasStripRules_) return;
  std::vector<xml::TXpNode*> pending;
  if (xml::TXpElement* root = document.GetDocumentElement()) pending.push_back(root);
  while (!pending.empty()) {
    xml::TXpNode* node = pending.back();
    pending.pop_back();
    // Only element nodes are pushed onto pending, so every node popped here is an element.
    if (ShouldStrip(node)) static_cast<xml::TXpElement*>(node)->StripWhitespace(false);
    for (const auto& child : node->ChildNodes())
      if (child->NodeType() == xml::ELEMENT_NODE) pending.push_back(child.get());
  }
}

void TXpStripManager::Clear() {
  items_.clear();
  hasStripRules_ = false;
}

}  // namespace wendrel::xslt
