#pragma once

#include <cstdint>
#include <string_view>

namespace wendrel::output {

// A forced break before or after a block ("break-before", "break-after").
enum class TXpBreak : std::uint8_t { None, Page, EvenPage, OddPage };

// "page", "even-page" and "odd-page"; anything else (also "auto" and "column") is no page break.
TXpBreak ParseBreak(std::u16string_view value);

// Whether a forced break cuts the page being filled (pageNumber counts from 1): "page" always,
// "even-page" only on an odd page, "odd-page" only on an even one. A break with nothing before it on its
// page is no break, so no empty page is ever made.
constexpr bool ForcedBreakCuts(TXpBreak kind, int32_t pageNumber, bool pageHasContent) {
  if (!pageHasContent) return false;
  switch (kind) {
    case TXpBreak::Page: return true;
    case TXpBreak::EvenPage: return pageNumber % 2 == 1;
    case TXpBreak::OddPage: return pageNumber % 2 == 0;
    case TXpBreak::None: break;
  }
  return false;
}

// What to do with a child that ran past the bottom of the page.
enum class TXpOverflowCut : std::uint8_t {
  BeforeChild,  // the child and what follows go to the next page
  InsideChild,  // the child is split at its first line that does not fit
  Keep,         // the child stays whole and overflows; the page is cut after it
};

// A child with content before it on the page moves whole to the next page. The first child of a page
// cannot move (the next page would start just the same), so a splittable one (text, a block, a table of
// several rows) is split inside, and an atomic one (an image, a rule, a one-line row) stays.
constexpr TXpOverflowCut OverflowCut(bool firstOnPage, bool splittable) {
  if (!firstOnPage) return TXpOverflowCut::BeforeChild;
  return splittable ? TXpOverflowCut::InsideChild : TXpOverflowCut::Keep;
}

// How many lines of lineHeight, the first starting at top, end at or above bottom. At least one when
// nothing else is on the page, so a page always makes progress.
constexpr int32_t LinesThatFit(double top, double lineHeight, double bottom, bool firstOnPage) {
  int32_t count = 0;
  if (lineHeight > 0) {
    for (double y = top; y + lineHeight <= bottom; y += lineHeight) ++count;
  }
  return count == 0 && firstOnPage ? 1 : count;
}

}  // namespace wendrel::output
