#pragma once

#include <memory>
#include <vector>

#include "xml/document.h"
#include "xml/element.h"
#include "xml/ref.h"
#include "xslt/conflict_event_detail.h"
#include "xslt/pattern_detail.h"

namespace wendrel::xslt {

// The xsl:strip-space and xsl:preserve-space rules of a style sheet: which source elements lose their
// whitespace-only text children.
class TXpStripManager {
 public:
  // Files one rule per name token of the element's "elements" attribute; strip tells xsl:strip-space from
  // xsl:preserve-space. Name tests resolve their prefixes at element.
  void AddElement(xml::TXpElement* element, bool strip, int importPrecedence);
  bool ShouldStrip(xml::TXpNode* element) const;
  // Strips every element of document that a strip rule selects; nothing without any xsl:strip-space.
  void StripDocument(xml::TXpDocument& document) const;
  void Clear();

  TXpResolveConflictEvent OnResolveConflict;

 private:
  struct Item {
    xml::Ref<xml::TXpElement> Element;
    std::unique_ptr<TXpPattern> Pattern;
    int ImportPrecedence;
    double Priority;
    bool Strip;
  };

  std::vector<Item> items_;  // best first
  bool hasStripRules_ = false;
};

}  // namespace wendrel::xslt
