#pragma once

#include <string>

#include "xml/node.h"

namespace wendrel::xml {

// An attribute: its parent is the element that holds it in its attribute map. It is no child of that
// element and has no siblings.
class TXpAttribute : public TXpNode {
 public:
  TXpAttribute(std::u16string_view name, std::u16string value = {});

  // False for a value supplied by a DTD default.
  bool Specified() const { return !SubclassFlag(kDefaultedFlag); }
  void SetSpecified(bool on) { SetSubclassFlag(kDefaultedFlag, !on); }

 protected:
  Ref<TXpNode> CloneShallow() const override;

 private:
  static constexpr int kDefaultedFlag = 0;
};

}  // namespace wendrel::xml
