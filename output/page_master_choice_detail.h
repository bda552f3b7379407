#pragma once

#include <cstdint>

#include "xml/element.h"
#include "xslt/filter_base.h"

namespace wendrel::output {

// Chooses the simple page master of each page of one page sequence whose master is a page-sequence
// master: its sub-sequences in order, each for as many pages as its maximum-repeats allows, the last one
// for every page after. A page's place in its own sequence, not in the document, decides.
class TXpPageMasterChoice {
 public:
  // The master of the sequence's next page, nullptr when the sub-sequence names none.
  xml::TXpElement* Next(xslt::TXpFilterBase& filter, xml::TXpElement& sequenceMaster);

 private:
  int32_t pageInSequence_ = 0;
  int32_t subSequence_ = 0;
  int32_t usedInSubSequence_ = 0;
};

}  // namespace wendrel::output
