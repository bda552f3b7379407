/*
 * Steps through the sub-sequences of a page-sequence master, one call per page.
 */
#include "output/page_master_choice_detail.h"

namespace wendrel::output {

xml::TXpElement* TXpPageMasterChoice::Next(xslt::TXpFilterBase& filter, xml::TXpElement& sequenceMaster) {
  ++pageInSequence_;
  filter.SetCurrentPageSequenceMaster(&sequenceMaster);
  const int32_t repeats = filter.SelectPageMaster(subSequence_, pageInSequence_);
  xml::TXpElement* master = filter.CurrentPageMaster();
  filter.SetCurrentPageSequenceMaster(nullptr);
  // A repeat count of zero or less keeps the sub-sequence for good; with 2, the second page moves
  // on, unless this sub-sequence is the master's last child.
  if (repeats > 0 && ++usedInSubSequence_ >= repeats &&
      subSequence_ + 1 < static_cast<int32_t>(sequenceMaster.ChildNodes().GetLength())) {
    ++subSequence_;
    usedInSubSequence_ = 0;
  }
  return master;
}

}  // namespace wendrel::output
