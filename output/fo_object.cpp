/*
 * Implements the formatting-object elements. As a style-sheet instruction, the base class hands
 * the runtime a shallow copy of itself with its attribute templates expanded, then runs its
 * children, then makes a closing call. The page-layout classes find regions, masters and page
 * sequences among their direct children by kind number and master-name. The kind given to the
 * constructor decides both FOKind and the class a clone is built as. Two free functions fill a
 * region's or a simple page master's property group with initial values, which is created on first
 * use.
 */
#include "output/fo_object_detail.h"

#include <charconv>

#include "output/fo_checks_detail.h"
#include "xml/named_node_map.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::output {

using xml::Ref;
using xml::TXpNode;

namespace {

// Maps each of the five region kinds to the region-name it uses by default; any other number gives
// an empty string.
std::u16string RegionNameOf(int kind) {
  switch (kind) {
    case foRegionAfter: return u"xsl-region-after";
    case foRegionBefore: return u"xsl-region-before";
    case foRegionBody: return u"xsl-region-body";
    case foRegionEnd: return u"xsl-region-end";
    case foRegionStart: return u"xsl-region-start";
    default: return {};
  }
}

// A null node, or any node that is not a formatting object, gives 0, which callers treat as no
// kind.
int KindOf(const TXpNode* node) {
  const auto* object = dynamic_cast<const TXpFormattingObject*>(node);
  return object ? object->FOKind() : 0;
}

// Only direct children are searched, in document order, and the first match wins; nullptr when no
// child has that kind.
TXpFormattingObject* FirstChildOfKind(const TXpNode& parent, int kind) {
  for (const auto& child : parent.ChildNodes())
    if (KindOf(child.get()) == kind) return static_cast<TXpFormattingObject*>(child.get());
  return nullptr;
}

// The static_cast checks nothing, so callers pass only nodes already known to be elements:
// formatting objects, or children tested for ELEMENT_NODE.
std::u16string MasterNameOf(const TXpNode& node) {
  return static_cast<const xml::TXpElement&>(node).GetAttribute(u"master-name");
}

}  // namespace

TXpFormattingObject* XpAsFO(TXpNode* node) { return dynamic_cast<TXpFormattingObject*>(node); }

// ---- the base ---------------------------------------------------------------------------------------------------

TXpFormattingObject::TXpFormattingObject(std::u16string name, int kind)
    : TXpBaseXSLElement(std::move(name), xslt::TXpXSLBody::Template), kind_(kind) {}

bool TXpFormattingObject::ValidateFO(std::u16string& message) { return XpCheckFormattingObject(*this, message); }

void TXpFormattingObject::Prepare(TXpXSLContext& /*context*/) { SetPrepared(); }

// The runtime gets a start call with a copy, then whatever the children produce, then the matching
// end call, so each DoFormatObject is paired with one DoFormatObjectEnd in nesting order.
void TXpFormattingObject::Execute(TXpXSLContext& context) {
  xslt::TXpXSLRuntime& runtime = Runtime();
  {
    // The copy is shallow, so no children come with it; they run below and make their own calls.
    // Expanding on the copy leaves this instruction's attribute templates unchanged for the next
    // time it runs.
    Ref<TXpNode> copy = CloneNode(false);
    // Each attribute value is read as an attribute value template and replaced by its expansion in
    // the current context.
    if (xml::TXpNamedNodeMap* attributes = copy->Attributes())
      for (const auto& attribute : *attributes)
        attribute->SetNodeValue(ExpandAttrValueTemplate(context, attribute->NodeValue(), this));
    // The enclosing block drops this method's reference to the copy before the children run.
    runtime.DoFormatObject(copy.get());
  }
  ExecuteChildren(context);
  runtime.DoFormatObjectEnd();
}

TXpFoPropertyGroup& TXpFormattingObject::Properties() {
  // Made on the first call; HasProperties tests for it without creating it.
  if (!properties_) properties_ = std::make_unique<TXpFoPropertyGroup>();
  return *properties_;
}

Ref<TXpNode> TXpFormattingObject::CloneShallow() const {
  // Built through the kind registry, so the copy has the same class as this object. The property
  // group is not copied; the copy makes its own on first use.
  Ref<TXpFormattingObject> copy = XpMakeFormattingObject(kind_);
  CopyNodeFieldsTo(*copy);
  copy->SetDefaultNamespaceURI(DefaultNamespaceURI());
  copy->SetFullEndTag(FullEndTag());
  copy->SetNoEndTag(NoEndTag());
  // The attribute and namespace maps are cloned with the copy as their owner, so the copy's
  // attributes can be rewritten, as Execute does, without touching this object.
  if (Attributes()) copy->SetAttributes(Attributes()->CloneMap(copy.get()));
  if (NamespaceMap()) copy->SetNamespaceMap(NamespaceMap()->CloneMap(copy.get()));
  return copy;
}

// ---- regions and masters ----------------------------------------------------------------------------------------

TXpFORegion::TXpFORegion(std::u16string name, int kind, std::u16string regionName)
    : TXpFormattingObject(std::move(name), kind), regionName_(std::move(regionName)) {}

// Each region class passes its kind's element name, the kind and the kind's default region name to
// TXpFORegion.
#define WENDREL_REGION_CLASS(Class, Kind) \
  Class::Class() : TXpFORegion(std::u16string(XpFOName(Kind)), Kind, RegionNameOf(Kind)) {}
WENDREL_REGION_CLASS(TXpFORegionAfter, foRegionAfter)
WENDREL_REGION_CLASS(TXpFORegionBefore, foRegionBefore)
WENDREL_REGION_CLASS(TXpFORegionBody, foRegionBody)
WENDREL_REGION_CLASS(TXpFORegionEnd, foRegionEnd)
WENDREL_REGION_CLASS(TXpFORegionStart, foRegionStart)
#undef WENDREL_REGION_CLASS

TXpFOSimplePageMaster::TXpFOSimplePageMaster()
    : TXpFormattingObject(std::u16string(XpFOName(foSimplePageMaster)), foSimplePageMaster) {}

TXpFORegion* TXpFOSimplePageMaster::Region(const std::u16string& regionName) const {
  // Turns the name back into a kind by trying each kind number from foRegionAfter to
  // foRegionStart, then takes the first child of that kind; "xsl-region-body", for example, finds
  // the first foRegionBody child.
  for (int kind = foRegionAfter; kind <= foRegionStart; ++kind)
    if (RegionNameOf(kind) == regionName) return static_cast<TXpFORegion*>(FirstChildOfKind(*this, kind));
  return nullptr;
}

TXpFOLayoutMaster::TXpFOLayoutMaster()
    : TXpFormattingObject(std::u16string(XpFOName(foLayoutMaster)), foLayoutMaster) {}

TXpFormattingObject* TXpFOLayoutMaster::FindMaster(const std::u16string& masterName) const {
  for (const auto& child : ChildNodes()) {
    const int kind = KindOf(child.get());
    // Children that are neither simple page masters nor page-sequence masters are passed over, as
    // are masters under another name; the first master with the name decides the result.
    if ((kind != foSimplePageMaster && kind != foPageSeqMaster) || MasterNameOf(*child) != masterName) continue;
    if (kind == foSimplePageMaster) return static_cast<TXpFormattingObject*>(child.get());
    // For a page-sequence master the scan goes on through its later siblings, and the last
    // formatting object of any kind that carries the same master-name replaces it; with none, the
    // page-sequence master itself is returned.
    TXpFormattingObject* found = static_cast<TXpFormattingObject*>(child.get());
    for (TXpNode* later = child->GetNextSibling(); later; later = later->GetNextSibling())
      if (KindOf(later) && MasterNameOf(*later) == masterName) found = static_cast<TXpFormattingObject*>(later);
    return found;
  }
  return nullptr;
}

TXpFormattingObject* TXpFOLayoutMaster::FindPageSequenceMaster(const std::u16string& masterName) const {
  for (const auto& child : ChildNodes())
    if (KindOf(child.get()) == foPageSeqMaster && MasterNameOf(*child) == masterName)
      return static_cast<TXpFormattingObject*>(child.get());
  return nullptr;
}

TXpFORoot::TXpFORoot() : TXpFormattingObject(std::u16string(XpFOName(foRoot)), foRoot) {}

TXpFOLayoutMaster* TXpFORoot::LayoutMasterSet() const {
  return static_cast<TXpFOLayoutMaster*>(FirstChildOfKind(*this, foLayoutMaster));
}

// Only direct children of kind foPageSequence are collected, in document order; the vector is
// empty when there are none.
std::vector<TXpFormattingObject*> TXpFORoot::PageSequences() const {
  std::vector<TXpFormattingObject*> sequences;
  for (const auto& child : ChildNodes())
    if (KindOf(child.get()) == foPageSequence) sequences.push_back(static_cast<TXpFormattingObject*>(child.get()));
  return sequences;
}

TXpFOPageSeqMaster::TXpFOPageSeqMaster()
    : TXpFormattingObject(std::u16string(XpFOName(foPageSeqMaster)), foPageSeqMaster) {}

int TXpFOPageSeqMaster::MaximumRepeats(int index) const {
  // A missing index or a child that is not an element gives -1.
  const auto* child = dynamic_cast<const xml::TXpElement*>(ChildNodes().Item(index));
  if (!child) return -1;
  const std::u16string text = child->GetAttribute(u"maximum-repeats");
  // Each UTF-16 unit is narrowed to one char so that from_chars can parse the text.
  const std::string digits(text.begin(), text.end());
  int value = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Only a whole, non-negative decimal number counts: "3" gives 3, while "", "no-limit", "3x", "
  // 3" and "-2" all give -1.
  return error == std::errc() && end == digits.data() + digits.size() && value >= 0 ? value : -1;
}

TXpFormattingObject* TXpFOPageSeqMaster::PageMaster(int index) const {
  const TXpNode* child = ChildNodes().Item(index);
  // Masters are looked up in this object's parent, which has to be the layout-master-set; under
  // any other parent the result is nullptr.
  const auto* masters = dynamic_cast<const TXpFOLayoutMaster*>(ParentNode());
  // A child that is not an element, such as text or a comment, gives nullptr. Otherwise its
  // master-name goes through FindMaster and follows that method's rule for a page-sequence master
  // of the same name.
  return child && masters && child->NodeType() == xml::ELEMENT_NODE ? masters->FindMaster(MasterNameOf(*child))
                                                                    : nullptr;
}

TXpFOPageRefCondition::TXpFOPageRefCondition()
    : TXpFormattingObject(std::u16string(XpFOName(foPageRefCondition)), foPageRefCondition) {}

bool TXpFOPageRefCondition::Matches(const std::u16string& position, bool blank, bool odd) const {
  const std::u16string wantedPosition = GetAttribute(u"page-position");
  // An empty or "any" page-position matches every position, and "rest" matches any position other
  // than "first" and "last"; any other value has to equal position exactly. For example, "rest"
  // against position "last" gives false.
  if (!wantedPosition.empty() && wantedPosition != u"any" && wantedPosition != position &&
      !(wantedPosition == u"rest" && position != u"first" && position != u"last"))
    return false;
  const std::u16string wantedBlank = GetAttribute(u"blank-or-not-blank");
  // The blankness test fails only when the attribute asks for the opposite case; an absent value
  // or any other value accepts both.
  if ((wantedBlank == u"blank" && !blank) || (wantedBlank == u"not-blank" && blank)) return false;
  const std::u16string wantedParity = GetAttribute(u"odd-or-even");
  // Parity works the same way: odd-or-even="even" rejects only odd pages, and an absent attribute
  // accepts all pages.
  return !((wantedParity == u"odd" && !odd) || (wantedParity == u"even" && odd));
}

TXpFOSinglePageRef::TXpFOSinglePageRef()
    : TXpFormattingObject(std::u16string(XpFOName(foSinglePageRef)), foSinglePageRef) {}

// Lets TXpFORepeatingPageRef reuse this class under its own name and kind.
TXpFOSinglePageRef::TXpFOSinglePageRef(std::u16string name, int kind) : TXpFormattingObject(std::move(name), kind) {}

TXpFORepeatingPageRef::TXpFORepeatingPageRef()
    : TXpFOSinglePageRef(std::u16string(XpFOName(foRepeatingPageRef)), foRepeatingPageRef) {}

// ---- initial values -------------------------------------------------------------------------------------------

namespace {

// The eight side names; each gets a border colour, a border width and a padding below.
constexpr std::u16string_view kSides[] = {u"after", u"before", u"bottom", u"end", u"left", u"right", u"start", u"top"};

}  // namespace

// Attribute values come first and, like everything here, are written only where the group holds no
// non-empty value. A property set before this call therefore keeps its value, and a written
// attribute beats the defaults that follow. An attribute written as empty is replaced by the
// default.
void XpApplyRegionInitialValues(TXpFORegion& region) {
  TXpFoPropertyGroup& group = region.Properties();
  // What the style sheet wrote comes first.
  if (const xml::TXpNamedNodeMap* attributes = region.Attributes())
    for (const auto& attribute : *attributes) group.SetInitial(attribute->NodeName(), attribute->NodeValue());
  group.SetInitial(u"background-attachment", u"scroll");
  group.SetInitial(u"background-color", u"transparent");
  group.SetInitial(u"background-image", u"none");
  group.SetInitial(u"background-position-horizontal", u"0pt");
  group.SetInitial(u"background-position-vertical", u"0pt");
  group.SetInitial(u"background-repeat", u"repeat");
  // For "top", for example, this sets border-top-color to transparent, border-top-width to medium
  // and padding-top to 0pt.
  for (std::u16string_view side : kSides) {
    const std::u16string border = u"border-" + std::u16string(side);
    group.SetInitial(border + u"-color", u"transparent");
    group.SetInitial(border + u"-width", u"medium");
    group.SetInitial(u"padding-" + std::u16string(side), u"0pt");
  }
  group.SetInitial(u"display-align", u"auto");
  group.SetInitial(u"overflow", u"auto");
  // region-name defaults to the class's own name, such as "xsl-region-body", unless the style
  // sheet named the region.
  group.SetInitial(u"region-name", region.RegionName());
  // Only the body region takes the margin, space and indent defaults.
  if (region.FOKind() != foRegionBody) return;
  for (const char16_t* name : {u"end-indent", u"margin-bottom", u"margin-left", u"margin-right", u"margin-top",
                               u"space-after", u"space-before", u"start-indent"})
    group.SetInitial(name, u"0pt");
}

// Same order as for regions: values already set, then the style sheet's attributes, then the
// defaults below.
void XpApplyPageMasterInitialValues(TXpFOSimplePageMaster& master) {
  TXpFoPropertyGroup& group = master.Properties();
  if (const xml::TXpNamedNodeMap* attributes = master.Attributes())
    for (const auto& attribute : *attributes) group.SetInitial(attribute->NodeName(), attribute->NodeValue());
  for (const char16_t* name : {u"end-indent", u"margin-bottom", u"margin-left", u"margin-right", u"margin-top",
                               u"space-after", u"space-before", u"start-indent"})
    group.SetInitial(name, u"0pt");
  group.SetInitial(u"master-name", master.GetAttribute(u"master-name"));
  // Page height and width stay "auto" unless the style sheet or an earlier setting gave them a
  // value.
  group.SetInitial(u"page-height", u"auto");
  group.SetInitial(u"page-width", u"auto");
}

}  // namespace wendrel::output
