#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wendrel::output {

class TXpFormattingObject;

// A formatting object the structure needs below another: any of the names ("a or b"), shown in the
// message as shownAs when that is set.
struct TXpFOChildNeed {
  std::u16string_view anyOf{};
  std::u16string_view shownAs{};
};

// The structure rules of one kind of formatting object; empty parts check nothing.
struct TXpFOCheck {
  // A property that must be set; "a or b" accepts either.
  std::u16string_view requiredProperty{};
  // The only element children allowed, separated by blanks.
  std::u16string_view allowedChildren{};
  // Children that must be present, checked in order.
  std::array<TXpFOChildNeed, 2> requiredChildren{};
};

// The rules of a kind; nullptr for a number that is no kind.
const TXpFOCheck* XpFOCheckOf(int kind);

// Checks object and, in turn, its formatting-object children; False with the message of the first rule
// broken.
bool XpCheckFormattingObject(TXpFormattingObject& object, std::u16string& message);

}  // namespace wendrel::output
