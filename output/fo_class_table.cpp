// The one table of the formatting objects: element name, kind, class and structure check.
#include <array>

#include "output/fo_checks_detail.h"
#include "output/fo_object_detail.h"

namespace wendrel::output {

using xml::Ref;

namespace {

// One row of the table: the element name, its kind number, a factory for its class and its
// structure rules, which XpFOCheckOf hands out by address.
struct FOClassEntry {
  std::u16string_view name;
  // Must equal foFirstKind plus the row's index, which KindsInOrder checks.
  int kind;
  // A plain function pointer, so the whole table can stay constexpr.
  Ref<TXpFormattingObject> (*maker)();
  // Filled in order as required property, allowed children and required children; {u"src"} sets
  // only the property, and {} checks nothing.
  TXpFOCheck check;
};

// One instantiation per class gives every row a factory with the same signature, which returns the
// new object as a Ref to the base.
template <class T>
Ref<TXpFormattingObject> Make() {
  return xml::MakeRef<T>();
}

// Shared by fo:flow and fo:static-content, each of which must have at least one of these as a
// child; the " or " form is what the required-child check splits on.
constexpr std::u16string_view kFlowContent = u"fo:block or fo:table or fo:list-block";

// Indexed by kind - foFirstKind.
constexpr std::array<FOClassEntry, foLastKind - foFirstKind + 1> kClasses = {{
    {u"fo:basic-link", 100, Make<TXpFOBasicLink>, {u"external-destination or internal-destination"}},
    {u"fo:block", 101, Make<TXpFOBlock>, {}},
    {u"fo:conditional-page-master-reference", 102, Make<TXpFOPageRefCondition>, {u"master-name"}},
    {u"fo:external-graphic", 103, Make<TXpFOExternalGraphic>, {u"src"}},
    {u"fo:flow", 104, Make<TXpFOFlow>, {{}, {}, {{{kFlowContent}}}}},
    {u"fo:inline", 105, Make<TXpFOInline>, {}},
    {u"fo:layout-master-set",
     106,
     Make<TXpFOLayoutMaster>,
     {{},
      u"fo:simple-page-master fo:page-sequence-master",
      {{{u"fo:simple-page-master or fo:page-sequence-master",
         u"fo:simple-page-master or fo:single-page-master-reference"}}}}},
    {u"fo:leader", 107, Make<TXpFOLeader>, {}},
    {u"fo:list-block", 108, Make<TXpFOListBlock>, {{}, {}, {{{u"fo:list-item"}}}}},
    {u"fo:list-item",
     109,
     Make<TXpFOListItem>,
     {{}, u"fo:list-item-label fo:list-item-body", {{{u"fo:list-item-label"}, {u"fo:list-item-body"}}}}},
    {u"fo:list-item-body", 110, Make<TXpFOListItemBody>, {{}, {}, {{{u"fo:block"}}}}},
    {u"fo:list-item-label", 111, Make<TXpFOListItemLabel>, {{}, {}, {{{u"fo:block"}}}}},
    {u"fo:page-number", 112, Make<TXpFOPageNumber>, {}},
    {u"fo:page-sequence", 113, Make<TXpFOPageSequence>, {u"master-name", {}, {{{u"fo:flow"}}}}},
    {u"fo:page-sequence-master",
     114,
     Make<TXpFOPageSeqMaster>,
     {u"master-name",
      {},
      {{{u"fo:single-page-master-reference or fo:repeatable-page-master-alternatives or "
         u"fo:repeatable-page-master-reference"}}}}},
    {u"fo:region-after", 115, Make<TXpFORegionAfter>, {}},
    {u"fo:region-before", 116, Make<TXpFORegionBefore>, {}},
    {u"fo:region-body", 117, Make<TXpFORegionBody>, {}},
    {u"fo:region-end", 118, Make<TXpFORegionEnd>, {}},
    {u"fo:region-start", 119, Make<TXpFORegionStart>, {}},
    {u"fo:repeatable-page-master-alternatives",
     120,
     Make<TXpFOAlternatingPageRef>,
     {{}, {}, {{{u"fo:conditional-page-master-reference"}}}}},
    {u"fo:repeatable-page-master-reference", 121, Make<TXpFORepeatingPageRef>, {u"master-name"}},
    {u"fo:root",
     122,
     Make<TXpFORoot>,
     {{}, u"fo:layout-master-set fo:page-sequence", {{{u"fo:layout-master-set"}, {u"fo:page-sequence"}}}}},
    {u"fo:simple-page-master",
     123,
     Make<TXpFOSimplePageMaster>,
     {u"master-name",
      u"fo:region-after fo:region-before fo:region-body fo:region-end fo:region-start",
      {{{u"fo:region-body"}}}}},
    {u"fo:single-page-master-reference", 124, Make<TXpFOSinglePageRef>, {u"master-name"}},
    {u"fo:static-content", 125, Make<TXpFOStaticContent>, {u"flow-name", {}, {{{kFlowContent}}}}},
    {u"fo:table", 126, Make<TXpFOTable>, {}},
    {u"fo:table-body", 127, Make<TXpFOTableBody>, {}},
    {u"fo:table-cell", 128, Make<TXpFOTableCell>, {}},
    {u"fo:table-column", 129, Make<TXpFOTableColumn>, {}},
    {u"fo:table-row", 130, Make<TXpFOTableRow>, {}},
    {u"fo:title", 131, Make<TXpFOTitle>, {}},
    {u"fo:retrieve-marker", 132, Make<TXpFORetrieveMarker>, {}},
    {u"fo:inline-container", 133, Make<TXpFOInlineContainer>, {}},
    {u"fo:instream-foreign-object", 134, Make<TXpFOInstreamForeignObject>, {}},
    {u"fo:marker", 135, Make<TXpFOMarker>, {}},
    {u"fo:multi-case", 136, Make<TXpFOMultiCase>, {}},
    {u"fo:multi-properties", 137, Make<TXpFOMultiProperties>, {}},
    {u"fo:multi-property-set", 138, Make<TXpFOMultiPropertySet>, {}},
    {u"fo:multi-switch", 139, Make<TXpFOMultiSwitch>, {}},
    {u"fo:multi-toggle", 140, Make<TXpFOMultiToggle>, {}},
    {u"fo:bidi-override", 141, Make<TXpFOBidiOverride>, {}},
    {u"fo:block-container", 142, Make<TXpFOBlockContainer>, {}},
    {u"fo:character", 143, Make<TXpFOCharacter>, {}},
    {u"fo:color-profile", 144, Make<TXpFOColorProfile>, {}},
    {u"fo:declarations", 145, Make<TXpFODeclarations>, {}},
    {u"fo:float", 146, Make<TXpFOFloat>, {}},
    {u"fo:footnote", 147, Make<TXpFOFootnote>, {}},
    {u"fo:footnoteBody", 148, Make<TXpFOFootnoteBody>, {}},
    {u"fo:initial-property-set", 149, Make<TXpFOInitialPropertySet>, {}},
    {u"fo:page-number-citation", 150, Make<TXpFOPageNumberCitation>, {}},
    {u"fo:table-and-caption", 151, Make<TXpFOTableAndCaption>, {}},
    {u"fo:table-caption", 152, Make<TXpFOTableCaption>, {}},
    {u"fo:table-footer", 153, Make<TXpFOTableFooter>, {}},
    {u"fo:table-header", 154, Make<TXpFOTableHeader>, {}},
    {u"fo:wrapper", 155, Make<TXpFOWrapper>, {}},
}};

// True when entry i carries kind foFirstKind + i, so EntryOf can index the table instead of
// searching it; fo:block at index 1 must be 101, and because the first entry is 100, foFirstKind
// is 100.
constexpr bool KindsInOrder() {
  for (std::size_t i = 0; i < kClasses.size(); ++i)
    if (kClasses[i].kind != foFirstKind + static_cast<int>(i)) return false;
  return true;
}
// A row inserted, removed or moved stops compilation; so does a table shorter than the range,
// because entries left unset hold kind 0.
static_assert(KindsInOrder(), "each entry sits at its kind");

// The range check comes first, so any number outside foFirstKind to foLastKind, including the 0
// that XpFOKindOf returns, gives nullptr rather than an index past the array.
const FOClassEntry* EntryOf(int kind) {
  if (kind < foFirstKind || kind > foLastKind) return nullptr;
  return &kClasses[static_cast<std::size_t>(kind - foFirstKind)];
}

}  // namespace

// An empty view for a number that is no kind.
std::u16string_view XpFOName(int kind) {
  const FOClassEntry* entry = EntryOf(kind);
  return entry ? entry->name : std::u16string_view();
}

// A new object of the kind's class, or nullptr for a number that is no kind.
Ref<TXpFormattingObject> XpMakeFormattingObject(int kind) {
  const FOClassEntry* entry = EntryOf(kind);
  return entry ? entry->maker() : nullptr;
}

// A linear search over the names, compared exactly with the "fo:" prefix included; an unknown name
// gives 0, which lies below the range EntryOf accepts, so the other lookups turn it down.
int XpFOKindOf(std::u16string_view name) {
  for (const FOClassEntry& entry : kClasses)
    if (entry.name == name) return entry.kind;
  return 0;
}

// The address points into the static table, so it stays valid for the whole run of the program.
const TXpFOCheck* XpFOCheckOf(int kind) {
  const FOClassEntry* entry = EntryOf(kind);
  return entry ? &entry->check : nullptr;
}

}  // namespace wendrel::output
