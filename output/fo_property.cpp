/*
 * Keeps the formatting properties of each object as nodes in a small group and maps property names
 * to fixed numbers. A group holds one node per name: Set and SetInitial build a fresh node, Put
 * replaces by name, and InheritFrom takes the parent's inheritable properties through a copy that
 * each property caches, so many descendants share one inherited node. The name-number table is
 * built at compile time from two ordered lists, and two lookups translate between names and
 * numbers by linear search.
 */
#include "output/fo_property_detail.h"

#include <algorithm>
#include <array>

namespace wendrel::output {

using xml::Ref;

namespace {

// Properties that describe the box of one object only, so its children never take them over.
constexpr std::array<std::u16string_view, 13> kNotInherited = {
    u"background-color",     u"break-after",          u"break-before",         u"margin-left",         u"margin-right",
    u"space-after",          u"space-after.maximum",  u"space-after.minimum",  u"space-after.optimum", u"space-before",
    u"space-before.maximum", u"space-before.minimum", u"space-before.optimum",
};

// The registry's names in alphabetical order, numbered from 300 with 308, 350 and 391 left out.
constexpr std::array<std::u16string_view, 98> kNumberedNames = {
    u"alignment-adjust",
    u"background-attachment",
    u"background-color",
    u"background-image",
    u"background-position-horizontal",
    u"background-position-vertical",
    u"blank-or-not-blank",
    u"border-after-color",
    u"border-after-width",
    u"border-before-color",
    u"border-before-width",
    u"border-bottom-color",
    u"border-bottom-width",
    u"border-end-color",
    u"border-end-width",
    u"border-left-color",
    u"border-left-width",
    u"border-right-color",
    u"border-right-width",
    u"border-start-color",
    u"border-start-width",
    u"border-top-color",
    u"border-top-width",
    u"break-after",
    u"break-before",
    u"color",
    u"column-number",
    u"column-width",
    u"content-height",
    u"content-width",
    u"display-align",
    u"empty-cells",
    u"end-indent",
    u"ends-row",
    u"external-destination",
    u"flow-name",
    u"font-family",
    u"font-size",
    u"font-size-adjust",
    u"font-stretch",
    u"font-style",
    u"font-variant",
    u"font-weight",
    u"height",
    u"hyphenate",
    u"hyphenation-character",
    u"hyphenation-keep",
    u"hyphenation-push-character-count",
    u"hyphenation-remain-character-count",
    u"keep-together",
    u"keep-with-next",
    u"keep-with-previous",
    u"language",
    u"leader-length",
    u"leader-pattern",
    u"letter-spacing",
    u"line-height",
    u"line-height-shift-adjustment",
    u"margin-bottom",
    u"margin-left",
    u"margin-right",
    u"margin-top",
    u"master-name",
    u"number-columns-repeated",
    u"odd-or-even",
    u"orphans",
    u"overflow",
    u"padding-after",
    u"padding-before",
    u"padding-bottom",
    u"padding-end",
    u"padding-left",
    u"padding-right",
    u"padding-start",
    u"padding-top",
    u"page-height",
    u"page-position",
    u"page-width",
    u"provisional-distance-between-starts",
    u"provisional-label-separation",
    u"region-name",
    u"rule-thickness",
    u"scaling",
    u"scaling-method",
    u"show-destination",
    u"space-after.maximum",
    u"space-before.maximum",
    u"space-end",
    u"space-start",
    u"start-indent",
    u"starts-row",
    u"text-align",
    u"text-align-last",
    u"text-indent",
    u"widows",
    u"width",
    u"word-spacing",
    u"wrap-option",
};
// Numbers the alphabetical run skips; MakeRegistry steps past each of them.
constexpr std::array<int, 3> kUnassigned = {308, 350, 391};
// Added after the alphabetical run, numbered from 401.
constexpr std::array<std::u16string_view, 6> kLaterNames = {
    u"extent",
    u"precedence",
    u"space-after.minimum",
    u"space-after.optimum",
    u"space-before.minimum",
    u"space-before.optimum",
};
constexpr int kFirstLaterNumber = 401;

struct PropertyEntry {
  std::u16string_view name;
  int number;
};

// Example: the first eight names take 300 to 307, 308 is skipped so "border-after-width" takes
// 309, and the 98th name lands on 400; the later list then takes 401 to 406, which makes
// "space-after.minimum" 403.
constexpr std::array<PropertyEntry, kNumberedNames.size() + kLaterNames.size()> MakeRegistry() {
  std::array<PropertyEntry, kNumberedNames.size() + kLaterNames.size()> entries{};
  int number = 300;
  for (std::size_t i = 0; i < kNumberedNames.size(); ++i, ++number) {
    while (std::find(kUnassigned.begin(), kUnassigned.end(), number) != kUnassigned.end()) ++number;
    entries[i] = {kNumberedNames[i], number};
  }
  for (std::size_t i = 0; i < kLaterNames.size(); ++i)
    entries[kNumberedNames.size() + i] = {kLaterNames[i], kFirstLaterNumber + static_cast<int>(i)};
  return entries;
}

constexpr auto kRegistry = MakeRegistry();
// These checks stop the build if a name is added or removed without the numbering still ending
// where it should.
static_assert(kRegistry[kNumberedNames.size() - 1].number == 400, "the alphabetical run ends at 400");
static_assert(kRegistry.back().number == 406);

}  // namespace

// Every name outside the short list inherits, including names the registry does not hold.
bool XpFoPropertyInherits(std::u16string_view name) {
  return std::find(kNotInherited.begin(), kNotInherited.end(), name) == kNotInherited.end();
}

// The inheritable flag follows the name at creation; a group may change it afterwards, as Set
// does.
TXpFoProperty::TXpFoProperty(std::u16string_view name, std::u16string value)
    : TXpNode(FO_PROPERTY_NODE, name, std::move(value)), Inheritable(XpFoPropertyInherits(name)) {}

void TXpFoProperty::SetName(std::u16string_view name) {
  SetNodeName(name);
  Inheritable = XpFoPropertyInherits(name);
  // The cached copy holds the old name and value, so it is dropped and made again on the next
  // InheritedCopy call. Groups that already took the old copy keep it.
  inheritedCopy_ = nullptr;
}

// Drops the cached inherited copy for the same reason as SetName.
void TXpFoProperty::SetValue(std::u16string value) {
  SetNodeValue(std::move(value));
  inheritedCopy_ = nullptr;
}

const Ref<TXpFoProperty>& TXpFoProperty::InheritedCopy() const {
  // Made lazily through CloneNode, which reaches CloneShallow below and so keeps Inheritable; only
  // Inherited is then set on the copy.
  if (!inheritedCopy_) {
    Ref<xml::TXpNode> copy = CloneNode(false);
    inheritedCopy_ = Ref<TXpFoProperty>(static_cast<TXpFoProperty*>(copy.get()));
    inheritedCopy_->Inherited = true;
  }
  return inheritedCopy_;
}

// Copies both flags along with the name and value. The cached inherited copy is not carried over,
// so a clone makes its own.
Ref<xml::TXpNode> TXpFoProperty::CloneShallow() const {
  Ref<TXpFoProperty> copy = xml::MakeRef<TXpFoProperty>(NodeName(), NodeValue());
  CopyNodeFieldsTo(*copy);
  copy->Inheritable = Inheritable;
  copy->Inherited = Inherited;
  return copy;
}

// Linear search by name; Put keeps at most one item per name.
std::vector<Ref<TXpFoProperty>>::const_iterator TXpFoPropertyGroup::Position(std::u16string_view name) const {
  return std::find_if(items_.begin(), items_.end(),
                      [name](const Ref<TXpFoProperty>& item) { return item->Name() == name; });
}

// Replacing in place keeps the item's position, so the group keeps the order in which names were
// first set.
void TXpFoPropertyGroup::Put(Ref<TXpFoProperty> property) {
  const auto position = Position(property->Name());
  if (position == items_.end())
    items_.push_back(std::move(property));
  else
    items_[static_cast<std::size_t>(position - items_.begin())] = std::move(property);
}

TXpFoProperty* TXpFoPropertyGroup::Find(std::u16string_view name) const {
  const auto position = Position(name);
  return position == items_.end() ? nullptr : position->get();
}

// A missing property returns a reference to a static empty string, so Get alone cannot tell a
// missing property from one set to ""; Find can.
const std::u16string& TXpFoPropertyGroup::Get(std::u16string_view name) const {
  static const std::u16string kNotSet;
  const TXpFoProperty* property = Find(name);
  return property ? property->Value() : kNotSet;
}

// A fresh node is built every time, so a shared inherited node of that name is replaced in this
// group rather than changed for every group holding it.
void TXpFoPropertyGroup::Set(const std::u16string& name, std::u16string value, bool checkInheritance) {
  Ref<TXpFoProperty> property = xml::MakeRef<TXpFoProperty>(name, std::move(value));
  property->Inheritable = checkInheritance && XpFoPropertyInherits(name);
  Put(std::move(property));
}

// Example: with overflow already "hidden", SetInitial("overflow", "auto") keeps "hidden"; with
// overflow missing or "", it sets "auto"; force sets it either way.
void TXpFoPropertyGroup::SetInitial(const std::u16string& name, std::u16string value, bool force) {
  if (force || Get(name).empty()) Set(name, std::move(value));
}

// Parent properties replace this group's own properties of the same name, so a child must inherit
// before it sets its own values. A property the parent itself inherited is shared as it is, and
// one set on the parent is shared through its cached copy; either way, all children point at one
// node.
void TXpFoPropertyGroup::InheritFrom(const TXpFoPropertyGroup& parent) {
  // Reserving only when the group is empty sizes the vector for the common case of inheriting into
  // a fresh group.
  if (items_.empty()) items_.reserve(parent.items_.size());
  for (const Ref<TXpFoProperty>& property : parent.items_)
    if (property->Inheritable) Put(property->Inherited ? property : property->InheritedCopy());
}

// Set applies the usual inheritance rule, so background-color is not passed to children while the
// other three are.
TXpFoPropertyGroupText::TXpFoPropertyGroupText() {
  Set(u"font-family", u"Arial");
  Set(u"font-size", u"10pt");
  Set(u"color", u"black");
  Set(u"background-color", u"transparent");
}

// Names are compared exactly, so case matters; 0 for any name not in the registry.
int XpFoPropertyNumber(std::u16string_view name) {
  for (const PropertyEntry& entry : kRegistry)
    if (entry.name == name) return entry.number;
  return 0;
}

// Empty for 308, 350, 391 and any number outside 300 to 406.
std::u16string_view XpFoPropertyName(int number) {
  for (const PropertyEntry& entry : kRegistry)
    if (entry.number == number) return entry.name;
  return {};
}

}  // namespace wendrel::output
