#pragma once

#include <functional>
#include <string>

#include "xml/element.h"
#include "xml/ref.h"

namespace wendrel::xslt {

// The namespace of the "fo" prefix.
inline constexpr char16_t kXpFONamespace[] = u"http://www.w3.org/1999/XSL/Format";

// Kind numbers of the formatting objects: 100 to 131 in the alphabetical order of their names, then the
// objects that are recognised but not laid out. The output filters' base treats some of them specially;
// the output layer makes the objects.
enum TXpFOKind : int {
  foBasicLink = 100,
  foBlock = 101,
  foPageRefCondition = 102,
  foExternalGraphic = 103,
  foFlow = 104,
  foInline = 105,
  foLayoutMaster = 106,
  foLeader = 107,
  foListBlock = 108,
  foListItem = 109,
  foListItemBody = 110,
  foListItemLabel = 111,
  foPageNumber = 112,
  foPageSequence = 113,
  foPageSeqMaster = 114,
  foRegionAfter = 115,
  foRegionBefore = 116,
  foRegionBody = 117,
  foRegionEnd = 118,
  foRegionStart = 119,
  foAlternatingPageRef = 120,
  foRepeatingPageRef = 121,
  foRoot = 122,
  foSimplePageMaster = 123,
  foSinglePageRef = 124,
  foStaticContent = 125,
  foTable = 126,
  foTableBody = 127,
  foTableCell = 128,
  foTableColumn = 129,
  foTableRow = 130,
  foTitle = 131,
  foFirstKind = 100,
  foLastKind = 155,
};

// What the output filters' base needs of a formatting object. The formatting objects themselves are
// elements of the output layer that also implement this interface; the filter base reaches them through
// XpAsFormattingObject. Copies made with CloneNode must keep their class (and so their kind).
class TXpFormattingObjectLink {
 public:
  virtual ~TXpFormattingObjectLink() = default;

  virtual int FOKind() const = 0;
  // Checks the object and its formatting-object children; False with a message when the structure is wrong.
  virtual bool ValidateFO(std::u16string& message) = 0;

  // The formatting object that was the filter's current FO parent when this copy joined the result tree.
  // A back link into the same result tree, which owns both.
  xml::TXpNode* PreviousFOParent = nullptr;
};

// The formatting-object side of a node; nullptr for any other node.
inline TXpFormattingObjectLink* XpAsFormattingObject(xml::TXpNode* node) {
  return dynamic_cast<TXpFormattingObjectLink*>(node);
}

// Element names ("fo:block") to makers of the matching formatting object, filled by the output layer when
// it starts. The filter base uses it to load an existing XSL-FO document, the processor to answer
// element-available().
class TXpFOClassTable {
 public:
  using Maker = std::function<xml::Ref<xml::TXpElement>()>;

  static void Register(const std::u16string& name, Maker maker);
  static void Unregister(const std::u16string& name);
  // An empty maker when the name is unknown.
  static Maker Find(const std::u16string& name);
};

}  // namespace wendrel::xslt
