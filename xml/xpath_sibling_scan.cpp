/*
 * Stores what the last sibling walk learnt so the next walk for the same parent and purpose can
 * skip ahead. Holds decides whether the stored answer still applies; Start uses it to choose where
 * a walk begins, and Remember records the walk's result, widening the covered range when the new
 * walk began inside it.
 */
#include "xml/xpath_sibling_scan_detail.h"

namespace wendrel::xml::detail {

bool XpSiblingScan::Holds(const TXpNode& parent, const void* purpose, bool ignoreCase) const {
  return link_ && link_ == parent.documentLink_ && edits_ == link_->edits && parent_ == &parent &&
         purpose_ == purpose && ignoreCase_ == ignoreCase;
}

std::int32_t XpSiblingScan::Start(const TXpNode& parent, const void* purpose, bool ignoreCase,
                                  std::int32_t from) const {
  // Example: after Remember with from 2 and found 7, a walk from 4 starts at 7, while a walk from
  // 1 or 8 starts where it was asked to.
  return Holds(parent, purpose, ignoreCase) && from_ <= from && from <= found_ ? found_ : from;
}

void XpSiblingScan::Remember(const TXpNode& parent, const void* purpose, bool ignoreCase, std::int32_t from,
                             std::int32_t found) {
  // A walk that started from what was learnt extends it: nothing before found_ was wanted either.
  if (!Holds(parent, purpose, ignoreCase) || from < from_ || from > found_) from_ = from;
  link_ = parent.documentLink_;
  // With no document link the edit count is 0, but Holds fails anyway because it requires link_ to
  // be set.
  edits_ = link_ ? link_->edits : 0;
  parent_ = &parent;
  purpose_ = purpose;
  ignoreCase_ = ignoreCase;
  found_ = found;
}

}  // namespace wendrel::xml::detail
