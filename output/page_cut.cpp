/*
 * Maps the text of a break-before or break-after property to the kind of forced page break.
 */
#include "output/page_cut_detail.h"

namespace wendrel::output {

TXpBreak ParseBreak(std::u16string_view value) {
  if (value == u"page") return TXpBreak::Page;
  if (value == u"even-page") return TXpBreak::EvenPage;
  if (value == u"odd-page") return TXpBreak::OddPage;
  return TXpBreak::None;
}

}  // namespace wendrel::output
