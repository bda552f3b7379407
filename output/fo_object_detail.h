#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/fo_property_detail.h"
#include "xml/ref.h"
#include "xslt/fo_object.h"
#include "xslt/xsl_element.h"

namespace wendrel::output {

using xslt::TXpXSLContext;

// The kind numbers of the formatting objects are those the filter base knows them by.
using enum xslt::TXpFOKind;

// A formatting object ("fo:" element) of a style sheet or of an XSL-FO result tree. In a style sheet it is
// an instruction: it hands a copy of itself, its attribute value templates expanded, to the output filter,
// runs its children and closes. In a result tree the filters lay it out.
class TXpFormattingObject : public xslt::TXpBaseXSLElement, public xslt::TXpFormattingObjectLink {
 public:
  TXpFormattingObject(std::u16string name, int kind);

  int FOKind() const override { return kind_; }
  // The structure check of this object and, in turn, of its formatting-object children.
  bool ValidateFO(std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
  // Formatting objects read nothing ahead of running.
  void Prepare(TXpXSLContext& context) override;

  // The properties the filters lay out with, made on first use.
  TXpFoPropertyGroup& Properties();
  bool HasProperties() const { return properties_ != nullptr; }

 protected:
  // A copy of the same class (and so the same kind).
  xml::Ref<xml::TXpNode> CloneShallow() const override;

 private:
  int kind_;
  std::unique_ptr<TXpFoPropertyGroup> properties_;
};

// The five regions of a simple page master.
class TXpFORegion : public TXpFormattingObject {
 public:
  TXpFORegion(std::u16string name, int kind, std::u16string regionName);
  // "xsl-region-body" and so on.
  const std::u16string& RegionName() const { return regionName_; }

 private:
  std::u16string regionName_;
};

class TXpFOSimplePageMaster : public TXpFormattingObject {
 public:
  TXpFOSimplePageMaster();
  // The first child of the region named ("xsl-region-body", ...); nullptr for another name or when there is
  // none.
  TXpFORegion* Region(const std::u16string& regionName) const;
  bool HasRegion(const std::u16string& regionName) const { return Region(regionName) != nullptr; }
};

class TXpFOLayoutMaster : public TXpFormattingObject {
 public:
  TXpFOLayoutMaster();
  // The master a page sequence names: a simple page master as it is; for a page-sequence master, the last
  // child of this set that shares its name. nullptr when nothing has that name.
  TXpFormattingObject* FindMaster(const std::u16string& masterName) const;
  // The page-sequence master of that name; nullptr when none.
  TXpFormattingObject* FindPageSequenceMaster(const std::u16string& masterName) const;
};

class TXpFORoot : public TXpFormattingObject {
 public:
  TXpFORoot();
  TXpFOLayoutMaster* LayoutMasterSet() const;
  // The page-sequence children, in order.
  std::vector<TXpFormattingObject*> PageSequences() const;
};

class TXpFOPageSeqMaster : public TXpFormattingObject {
 public:
  TXpFOPageSeqMaster();
  // The "maximum-repeats" of the index-th child; -1 when it sets no limit.
  int MaximumRepeats(int index) const;
  // The page master the index-th child names, through the layout-master-set; nullptr when none.
  TXpFormattingObject* PageMaster(int index) const;
};

class TXpFOPageRefCondition : public TXpFormattingObject {
 public:
  TXpFOPageRefCondition();
  // True when this alternative serves a page at position ("first", "last", "rest", ...) with that blankness
  // and parity.
  bool Matches(const std::u16string& position, bool blank, bool odd) const;
};

class TXpFOSinglePageRef : public TXpFormattingObject {
 public:
  TXpFOSinglePageRef();

 protected:
  TXpFOSinglePageRef(std::u16string name, int kind);
};

class TXpFORepeatingPageRef : public TXpFOSinglePageRef {
 public:
  TXpFORepeatingPageRef();
};

// The element name of a kind ("fo:block"); empty for a number that is no kind.
std::u16string_view XpFOName(int kind);
// A new object of the class registered for the kind; nullptr for a number that is no kind.
xml::Ref<TXpFormattingObject> XpMakeFormattingObject(int kind);
// The kind of a registered element name; 0 when the name is none.
int XpFOKindOf(std::u16string_view name);
// The formatting-object side of a node; nullptr for any other node.
TXpFormattingObject* XpAsFO(xml::TXpNode* node);

// Every other formatting object: a class of its own per kind.
template <int Kind>
class TXpFOOfKind : public TXpFormattingObject {
 public:
  TXpFOOfKind() : TXpFormattingObject(std::u16string(XpFOName(Kind)), Kind) {}
};

using TXpFOBasicLink = TXpFOOfKind<100>;
using TXpFOBlock = TXpFOOfKind<101>;
using TXpFOExternalGraphic = TXpFOOfKind<103>;
using TXpFOFlow = TXpFOOfKind<104>;
using TXpFOInline = TXpFOOfKind<105>;
using TXpFOLeader = TXpFOOfKind<107>;
using TXpFOListBlock = TXpFOOfKind<108>;
using TXpFOListItem = TXpFOOfKind<109>;
using TXpFOListItemBody = TXpFOOfKind<110>;
using TXpFOListItemLabel = TXpFOOfKind<111>;
using TXpFOPageNumber = TXpFOOfKind<112>;
using TXpFOPageSequence = TXpFOOfKind<113>;
using TXpFOAlternatingPageRef = TXpFOOfKind<120>;
using TXpFOStaticContent = TXpFOOfKind<125>;
using TXpFOTable = TXpFOOfKind<126>;
using TXpFOTableBody = TXpFOOfKind<127>;
using TXpFOTableCell = TXpFOOfKind<128>;
using TXpFOTableColumn = TXpFOOfKind<129>;
using TXpFOTableRow = TXpFOOfKind<130>;
using TXpFOTitle = TXpFOOfKind<131>;
using TXpFORetrieveMarker = TXpFOOfKind<132>;
using TXpFOInlineContainer = TXpFOOfKind<133>;
using TXpFOInstreamForeignObject = TXpFOOfKind<134>;
using TXpFOMarker = TXpFOOfKind<135>;
using TXpFOMultiCase = TXpFOOfKind<136>;
using TXpFOMultiProperties = TXpFOOfKind<137>;
using TXpFOMultiPropertySet = TXpFOOfKind<138>;
using TXpFOMultiSwitch = TXpFOOfKind<139>;
using TXpFOMultiToggle = TXpFOOfKind<140>;
using TXpFOBidiOverride = TXpFOOfKind<141>;
using TXpFOBlockContainer = TXpFOOfKind<142>;
using TXpFOCharacter = TXpFOOfKind<143>;
using TXpFOColorProfile = TXpFOOfKind<144>;
using TXpFODeclarations = TXpFOOfKind<145>;
using TXpFOFloat = TXpFOOfKind<146>;
using TXpFOFootnote = TXpFOOfKind<147>;
using TXpFOFootnoteBody = TXpFOOfKind<148>;
using TXpFOInitialPropertySet = TXpFOOfKind<149>;
using TXpFOPageNumberCitation = TXpFOOfKind<150>;
using TXpFOTableAndCaption = TXpFOOfKind<151>;
using TXpFOTableCaption = TXpFOOfKind<152>;
using TXpFOTableFooter = TXpFOOfKind<153>;
using TXpFOTableHeader = TXpFOOfKind<154>;
using TXpFOWrapper = TXpFOOfKind<155>;

class TXpFORegionAfter : public TXpFORegion {
 public:
  TXpFORegionAfter();
};
class TXpFORegionBefore : public TXpFORegion {
 public:
  TXpFORegionBefore();
};
class TXpFORegionBody : public TXpFORegion {
 public:
  TXpFORegionBody();
};
class TXpFORegionEnd : public TXpFORegion {
 public:
  TXpFORegionEnd();
};
class TXpFORegionStart : public TXpFORegion {
 public:
  TXpFORegionStart();
};

// Applies the initial values of a region's properties (a value already set wins).
void XpApplyRegionInitialValues(TXpFORegion& region);
// Applies the initial values of a simple page master's properties.
void XpApplyPageMasterInitialValues(TXpFOSimplePageMaster& master);

}  // namespace wendrel::output
