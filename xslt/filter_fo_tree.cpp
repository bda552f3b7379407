/*
 * Builds and walks the formatting-object result tree of the paginating filters. FormatObject makes
 * a shallow copy of each incoming formatting object, and AppendFormattingObject hangs it where its
 * kind calls for. PreviousFOParent links form a stack that FormatObjectEnd pops, and BuildFOTree
 * replays a loaded XSL-FO document through that same pair. Flow, static-content and title objects
 * switch output to a region document made on first use, so the content that follows lands there
 * instead of in the main result. SelectPageMaster reads page masters from the layout-master-set
 * under fo:root, and SplitAtNode moves content before a page break into a copy of its ancestor
 * path.
 */
#include <array>
#include <vector>

#include "xml/named_node_map.h"
#include "xslt/filter_base.h"
#include "xslt/fo_object.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

namespace {

struct RegionName {
  std::u16string_view name;
  TXpRegion region;
};

// Both "xsl-region-body" and the empty name choose the body, so a flow with no flow-name writes
// into the body document; matching is exact and case-sensitive.
constexpr std::array<RegionName, 7> kRegionNames = {{
    {u"xsl-region-after", TXpRegion::After},
    {u"xsl-region-before", TXpRegion::Before},
    {u"xsl-region-body", TXpRegion::Body},
    {u"", TXpRegion::Body},
    {u"xsl-region-end", TXpRegion::End},
    {u"xsl-region-start", TXpRegion::Start},
    {u"TITLE", TXpRegion::Title},
}};

// Non-elements and nullptr (dynamic_cast of a null pointer gives null) answer an empty string, so
// callers need no type or null checks.
std::u16string AttributeOf(const TXpNode* node, const std::u16string& name) {
  const auto* element = dynamic_cast<const xml::TXpElement*>(node);
  return element ? element->GetAttribute(name) : std::u16string();
}

// 0 when node is no formatting object.
int KindOf(TXpNode* node) {
  const TXpFormattingObjectLink* link = XpAsFormattingObject(node);
  return link ? link->FOKind() : 0;
}

// Only direct children are searched and the first match wins; a null parent answers nullptr.
TXpNode* FirstChildOfKind(const TXpNode* parent, int kind) {
  if (!parent) return nullptr;
  for (const auto& child : parent->ChildNodes())
    if (KindOf(child.get()) == kind) return child.get();
  return nullptr;
}

[[noreturn]] void RaiseOutsideRoot() { throw TXpXSLFOException(XslFormat(XslMessage::FOOutsideRoot, {})); }

}  // namespace

bool TXpFilterBase::HasRegionDoc(TXpRegion region) const { return regions_[static_cast<int>(region)].Model != nullptr; }

// Made on first request and emptied through the virtual ClearDocument, so a derived filter's
// refinement and the slot's RootName decide its initial document element.
xml::TXpDocument* TXpFilterBase::RegionDoc(TXpRegion region) {
  RegionDocument& slot = regions_[static_cast<int>(region)];
  if (!slot.Model) {
    slot.Model = std::make_unique<xml::TXpObjModel>();
    ClearDocument(slot.Model->Document(), slot.RootName);
  }
  return &slot.Model->Document();
}

void TXpFilterBase::SetRegionRootName(TXpRegion region, std::u16string rootName) {
  regions_[static_cast<int>(region)].RootName = std::move(rootName);
}

// Names in the table are unique, so at most one entry matches. With no match, currentRegionDoc_
// keeps its choice, but the current result node is still reset to that document's element, or to
// nullptr when no region was ever chosen.
void TXpFilterBase::SelectRegionDoc(const std::u16string& regionName) {
  for (const RegionName& entry : kRegionNames)
    if (entry.name == regionName) currentRegionDoc_ = RegionDoc(entry.region);
  SetCurrentResultNode(currentRegionDoc_ ? currentRegionDoc_->GetDocumentElement() : nullptr);
}

// FormatObject requires this to be true before it accepts any kind other than fo:root.
bool TXpFilterBase::IsFOResult() const { return KindOf(ResultDocument()->GetDocumentElement()) == foRoot; }

TXpNode* TXpFilterBase::LayoutMasterSet() const {
  return FirstChildOfKind(ResultDocument()->GetDocumentElement(), foLayoutMaster);
}

// Only simple page masters count here; the first whose master-name equals masterName wins.
xml::TXpElement* TXpFilterBase::FindPageMaster(const std::u16string& masterName) const {
  if (TXpNode* masters = LayoutMasterSet())
    for (const auto& master : masters->ChildNodes())
      if (KindOf(master.get()) == foSimplePageMaster && AttributeOf(master.get(), u"master-name") == masterName)
        return static_cast<xml::TXpElement*>(master.get());
  return nullptr;
}

int32_t TXpFilterBase::SelectPageMaster(int32_t subSequenceIndex, int32_t pageNumber) {
  if (!currentPageSequenceMaster_) {
    currentPageMaster_ = FindPageMaster(AttributeOf(currentPageSequence_, u"master-name"));
    return -1;
  }
  const xml::TXpNodeList& subSequences = currentPageSequenceMaster_->ChildNodes();
  TXpNode* subSequence = subSequences.Item(subSequenceIndex);
  // Here the current page master is left unchanged.
  if (!subSequence) return -1;
  switch (KindOf(subSequence)) {
    case foSinglePageRef: currentPageMaster_ = FindPageMaster(AttributeOf(subSequence, u"master-name")); return 1;
    case foAlternatingPageRef: {
      // Page 1 is "first" even when pageCount_ is 1, because that test comes first. For example,
      // page 4 of 7 is "rest" and "even".
      const std::u16string position = pageNumber == 1 ? u"first" : pageNumber == pageCount_ ? u"last" : u"rest";
      const std::u16string parity = pageNumber % 2 == 1 ? u"odd" : u"even";
      for (const auto& condition : subSequence->ChildNodes()) {
        if (KindOf(condition.get()) != foPageRefCondition) continue;
        const std::u16string wantedPosition = AttributeOf(condition.get(), u"page-position");
        const std::u16string wantedParity = AttributeOf(condition.get(), u"odd-or-even");
        // Pages laid out here are never blank.
        const bool blank = AttributeOf(condition.get(), u"blank-or-not-blank") == u"blank";
        // An empty or "any" condition accepts every page. The first condition that accepts both
        // position and parity and doesn't ask for blank pages picks the master; if none does, the
        // previous master stays current.
        if (!wantedPosition.empty() && wantedPosition != u"any" && wantedPosition != position) continue;
        if (!wantedParity.empty() && wantedParity != u"any" && wantedParity != parity) continue;
        if (blank) continue;
        currentPageMaster_ = FindPageMaster(AttributeOf(condition.get(), u"master-name"));
        break;
      }
      break;
    }
    // Any other sub-sequence kind names its master directly.
    default: currentPageMaster_ = FindPageMaster(AttributeOf(subSequence, u"master-name")); break;
  }
  const std::u16string repeats = AttributeOf(subSequence, u"maximum-repeats");
  // Only digit strings of at most nine digits are read, so the value always fits int32_t (at most
  // 999999999). A missing value, "no-limit", a sign or a longer number all answer -1.
  if (repeats.empty() || repeats.find_first_not_of(u"0123456789") != std::u16string::npos || repeats.size() > 9)
    return -1;  // "no-limit" or none
  return static_cast<int32_t>(std::stol(std::string(repeats.begin(), repeats.end())));
}

// Any non-root kind that arrives before an fo:root result raises. The copy is shallow: children
// come through their own later calls. Objects that aren't formatting objects, or whose copy isn't
// one, are dropped silently.
void TXpFilterBase::FormatObject(TXpComponent* /*Sender*/, TXpNode* Object) {
  const TXpFormattingObjectLink* source = XpAsFormattingObject(Object);
  if (!source) return;
  const int kind = source->FOKind();
  if (kind != foRoot && !IsFOResult()) RaiseOutsideRoot();
  Ref<TXpNode> copy = Object->CloneNode(false);
  if (!copy || !XpAsFormattingObject(copy.get())) return;
  copy->SetOwnerDocument(ResultDocument());
  AppendFormattingObject(copy.get(), kind);
}

// parent starts as the current formatting-object parent. Root, layout-master-set, page sequences
// and page masters go to fixed places instead, and inline objects go to the current result node,
// which may sit in a region document.
void TXpFilterBase::AppendFormattingObject(TXpNode* copy, int kind) {
  TXpNode* root = ResultDocument()->GetDocumentElement();
  TXpNode* parent = currentFOParent_;
  switch (kind) {
    case foRoot:
      // A second fo:root raises; the first one is appended straight to the result document and
      // becomes its element.
      if (root) throw TXpXSLFOException(XslFormat(XslMessage::FORootOnlyOnce, {}));
      parent = ResultDocument();
      break;
    case foInline: parent = currentResultNode_; break;
    case foLayoutMaster: parent = root; break;
    case foPageSequence:
      parent = root;
      currentPageSequence_ = static_cast<xml::TXpElement*>(copy);
      currentPageMaster_ = nullptr;
      // The master is searched among all children of the layout-master-set by master-name, so a
      // page-sequence master can match too; with no set or no match it stays nullptr.
      if (TXpNode* masters = LayoutMasterSet()) {
        const std::u16string wanted = AttributeOf(copy, u"master-name");
        for (const auto& master : masters->ChildNodes())
          if (AttributeOf(master.get(), u"master-name") == wanted) {
            currentPageMaster_ = dynamic_cast<xml::TXpElement*>(master.get());
            break;
          }
      }
      ++pageSequenceCount_;
      break;
    case foPageSeqMaster:
    case foSimplePageMaster: parent = LayoutMasterSet(); break;
    default: break;
  }
  // A formatting object whose place in the result is missing cannot be attached.
  if (!parent) {
    // These kinds raise when their place is missing, such as no layout-master-set for page masters
    // or no current result node for inline; other kinds are simply not attached.
    if (kind == foBlock || kind == foFlow || kind == foStaticContent || kind == foTitle || kind == foInline ||
        kind == foPageSeqMaster || kind == foSimplePageMaster)
      RaiseOutsideRoot();
    return;
  }
  // The Ref keeps copy alive while AppendOwned gives it parent's owner document and appends it.
  const Ref<TXpNode> held(copy);
  AppendOwned(*parent, held);
  // Selecting a region makes its document element the current result node, so the text and inline
  // objects that follow land in that region; an unknown flow-name keeps the previous region.
  if (kind == foFlow || kind == foStaticContent) SelectRegionDoc(AttributeOf(copy, u"flow-name"));
  if (kind == foTitle) SelectRegionDoc(u"TITLE");
  // Every attached object, inline included, saves the previous parent in itself and becomes the
  // new parent; this is the stack FormatObjectEnd pops.
  XpAsFormattingObject(copy)->PreviousFOParent = currentFOParent_;
  currentFOParent_ = copy;
}

// Pops one level back to the saved previous parent, climbing DOM parents until a formatting object
// or nullptr is reached. With no current formatting object, nothing changes. The current result
// node and region choice are left as they are.
void TXpFilterBase::FormatObjectEnd(TXpComponent* /*Sender*/) {
  const TXpFormattingObjectLink* current = XpAsFormattingObject(currentFOParent_);
  if (!current) return;
  TXpNode* parent = current->PreviousFOParent;
  while (parent && !XpAsFormattingObject(parent)) parent = parent->ParentNode();
  currentFOParent_ = parent;
}

// Text and CDATA go to TextNode. Only elements named with the "fo:" prefix are built, so other
// elements and unknown fo: names are skipped along with their whole subtrees. A maker that returns
// nullptr fails the build.
bool TXpFilterBase::BuildFOTree(TXpNode* node) {
  if (!node) return true;
  if (node->NodeType() == xml::TEXT_NODE || node->NodeType() == xml::CDATA_SECTION_NODE) {
    TextNode(nullptr, node);
    return true;
  }
  if (node->NodeType() != xml::ELEMENT_NODE || node->NodeName().rfind(u"fo:", 0) != 0) return true;
  const TXpFOClassTable::Maker maker = TXpFOClassTable::Find(node->NodeName());
  if (!maker) return true;  // an unknown formatting object is left out
  Ref<xml::TXpElement> object = maker();
  if (!object) return false;
  // The new object takes the source node's owner document and every attribute before FormatObject
  // makes the result copy from it.
  object->SetOwnerDocument(node->GetOwnerDocument());
  if (node->Attributes())
    for (const auto& attribute : *node->Attributes())
      object->SetAttribute(attribute->NodeName(), attribute->NodeValue());
  FormatObject(nullptr, object.get());
  // Children are built between FormatObject and FormatObjectEnd so that they hang below this
  // object.
  for (const auto& child : node->ChildNodes())
    if (!BuildFOTree(child.get())) return false;
  FormatObjectEnd(nullptr);
  return true;
}

// Example: for A>[x, B>[y, node, z]], with A the document element and no top, the first level
// clones B as B' and moves y into it. The second level uses target for A, moves x into it and
// appends B'. This leaves target>[x, B'>[y]] and A>[B>[node, z]].
void TXpFilterBase::SplitAtNode(TXpNode* target, TXpNode* node, TXpNode* top) {
  if (!target || !node) return;
  Ref<TXpNode> below;
  TXpNode* onPath = node;
  for (TXpNode* ancestor = node->ParentNode(); ancestor && ancestor->NodeType() != xml::DOCUMENT_NODE && onPath != top;
       onPath = ancestor, ancestor = ancestor->ParentNode()) {
    TXpNode* up = ancestor->ParentNode();
    // The topmost level (top itself, or the ancestor just below the document) is target; each
    // lower level gets a shallow clone of its ancestor.
    Ref<TXpNode> levelCopy = (ancestor == top || !up || up->NodeType() == xml::DOCUMENT_NODE)
                                 ? Ref<TXpNode>(target)
                                 : ancestor->CloneNode(false);
    if (!levelCopy) return;
    // Preceding children are collected first and moved afterwards, so the walk over ChildNodes
    // never runs over a list that is being changed.
    std::vector<TXpNode*> preceding;
    for (const auto& child : ancestor->ChildNodes()) {
      if (child.get() == onPath) break;
      preceding.push_back(child.get());
    }
    for (TXpNode* child : preceding) AppendOwned(*levelCopy, ancestor->RemoveChild(child));
    // The copy made at the level below goes after the moved siblings, which keeps document order.
    if (below) AppendOwned(*levelCopy, below);
    below = levelCopy;
  }
}

}  // namespace wendrel::xslt
