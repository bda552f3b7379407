/*
 * Builds attribute nodes and clones them shallowly, copying the shared node fields and the
 * specified flag.
 */
#include "xml/attribute.h"

namespace wendrel::xml {

TXpAttribute::TXpAttribute(std::u16string_view name, std::u16string value)
    : TXpNode(ATTRIBUTE_NODE, name, std::move(value)) {}

Ref<TXpNode> TXpAttribute::CloneShallow() const {
  auto copy = MakeRef<TXpAttribute>(u"");
  CopyNodeFieldsTo(*copy);
  copy->SetSpecified(Specified());
  return copy;
}

}  // namespace wendrel::xml
