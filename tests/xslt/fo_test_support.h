#pragma once

#include <string>

#include "xml/element.h"
#include "xml/named_node_map.h"
#include "xslt/fo_object.h"

namespace wendrel::xslt::testing {

// A formatting object as the output layer will make them: an element that knows its kind. Validation
// fails with a fixed message when the element carries invalid="yes".
class TestFormattingObject : public xml::TXpElement, public TXpFormattingObjectLink {
 public:
  TestFormattingObject(std::u16string name, int kind) : TXpElement(std::move(name)), kind_(kind) {}

  int FOKind() const override { return kind_; }
  bool ValidateFO(std::u16string& message) override {
    if (GetAttribute(u"invalid") != u"yes") return true;
    message = u"fo:root requires a fo:layout-master-set formatting object child.";
    return false;
  }

 protected:
  xml::Ref<xml::TXpNode> CloneShallow() const override {
    auto copy = xml::MakeRef<TestFormattingObject>(NodeName(), kind_);
    CopyNodeFieldsTo(*copy);
    if (Attributes()) copy->SetAttributes(Attributes()->CloneMap(copy.get()));
    return copy;
  }

 private:
  int kind_;
};

inline xml::Ref<TestFormattingObject> MakeFO(
    int kind, std::u16string name, std::initializer_list<std::pair<std::u16string, std::u16string>> attributes = {}) {
  auto object = xml::MakeRef<TestFormattingObject>(std::move(name), kind);
  for (const auto& [attributeName, value] : attributes) object->SetAttribute(attributeName, value);
  return object;
}

}  // namespace wendrel::xslt::testing
