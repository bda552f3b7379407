// Page layout and flow of the RTF filter: one pass cuts the result into pages and writes each page, its
// region shapes and its body while laying it out. Where a page is cut inside a child of the body, the text
// that child wrote is taken back and its part on the page is written again from the page, through the same
// code with the same arithmetic; the output switch alone decides whether text is appended.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "output/filter_rtf_detail.h"
#include "output/flow_words_detail.h"
#include "output/fo_object_detail.h"
#include "output/page_cut_detail.h"
#include "output/rtf_literals_detail.h"
#include "output/rtf_text_detail.h"
#include "platform/text_kit.h"
#include "xml/character_data.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"

namespace wendrel::output {

using xml::TXpElement;
using xml::TXpNode;

namespace {

// Pages of results that are not XSL-FO: 8.5 x 11 inches with the body a fixed 94 pixels from each edge.
constexpr int32_t kOwnPageWidth = 816;
constexpr int32_t kOwnPageHeight = 1056;
constexpr int32_t kOwnBodyInset = 94;
constexpr int32_t kTwipsPerInch = 1440;
constexpr int32_t kPointsPerInch = 72;
constexpr int32_t kMinTableWidth = 75;
// The page-sequence number of a result element, as the filter marks it.
const std::u16string kSequenceAttribute = u"XpPageSeqNum";

constexpr const char16_t* kSpaceBefore[4] = {u"space-before.optimum", u"space-before", u"space-before.minimum",
                                             u"space-before.maximum"};
constexpr const char16_t* kSpaceAfter[4] = {u"space-after.optimum", u"space-after", u"space-after.minimum",
                                            u"space-after.maximum"};

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\r' || unit == u'\n' || unit == u'\t'; }

bool IsTextLike(const TXpNode& node) {
  return node.NodeType() == xml::TEXT_NODE || node.NodeType() == xml::CDATA_SECTION_NODE;
}

TXpElement* AsElement(TXpNode* node) {
  return node && node->NodeType() == xml::ELEMENT_NODE ? static_cast<TXpElement*>(node) : nullptr;
}

// A page-master or region property: the attribute the style sheet set, else the object's initial value.
std::u16string PropertyOf(TXpElement* element, const std::u16string& name) {
  if (!element) return {};
  std::u16string value = element->GetAttribute(name);
  if (value.empty())
    if (auto* object = dynamic_cast<TXpFormattingObject*>(element); object && object->HasProperties())
      value = object->Properties().Get(name);
  return value;
}

// The element's attributes as properties, names lower-cased; the page-sequence mark is bookkeeping.
void SetElementProperties(TXpFoPropertyGroup& properties, const TXpElement& element) {
  if (!element.Attributes()) return;
  for (const auto& attribute : *element.Attributes())
    if (attribute->NodeName() != kSequenceAttribute)
      properties.Set(platform::LowerCase(attribute->NodeName()), attribute->NodeValue());
}

TXpElement* RegionOf(TXpElement* master, const char16_t* regionName) {
  auto* simple = dynamic_cast<TXpFOSimplePageMaster*>(master);
  return simple ? simple->Region(regionName) : nullptr;
}

}  // namespace

// ---- measuring ------------------------------------------------------------------------------------------------

int32_t TXpFilterRTF::Pixels(const std::u16string& length, int32_t percentBase) {
  return length.empty() ? 0 : GetPropertyInt(length, xslt::luPx, percentBase);
}

int32_t TXpFilterRTF::Twips(int32_t pixels) const {
  return static_cast<int32_t>(static_cast<int64_t>(pixels) * kTwipsPerInch / HorizontalResolution());
}

int32_t TXpFilterRTF::FontPixels(const TXpFoPropertyGroup& properties) {
  const int32_t size = Pixels(properties.Get(u"font-size"));
  return size > 0 ? size : 1;
}

void TXpFilterRTF::MeasureWith(const TXpFoPropertyGroup& properties) {
  TXpFontSpec font;
  if (const std::u16string& family = properties.Get(u"font-family"); family != measureFamily_) {
    measureFamily_ = family;
    measureFamilyUtf8_ = xml::XpToUtf8(family);
  }
  font.Family = measureFamilyUtf8_;
  font.SizePoints = std::max(FontPoints(properties.Get(u"font-size")), 1);
  font.Bold = properties.Get(u"font-weight") == u"bold";
  font.Italic = properties.Get(u"font-style") == u"italic";
  if (!(font == measure_.Font())) measure_.SetFont(font);
}

int32_t TXpFilterRTF::BlankHeight(const TXpFoPropertyGroup& properties) {
  MeasureWith(properties);
  return std::max(static_cast<int32_t>(std::lround(measure_.LineHeight())), 1);
}

// ---- pages ------------------------------------------------------------------------------------------------

TXpElement* TXpFilterRTF::PageMasterNamed(const std::u16string& masterName, TXpPageMasterChoice& choice) {
  if (!IsFOResult()) return ownPageMaster_.get();
  auto* root = dynamic_cast<TXpFORoot*>(ResultDocument()->GetDocumentElement());
  TXpFOLayoutMaster* set = root ? root->LayoutMasterSet() : nullptr;
  TXpFormattingObject* master = set ? set->FindMaster(masterName) : nullptr;
  if (master && master->FOKind() == foPageSeqMaster) return choice.Next(*this, *master);
  return master;
}

TXpFilterRTF::PageGeometry TXpFilterRTF::GeometryOf(TXpElement* master) {
  PageGeometry page;
  if (!IsFOResult() || !master) {
    page.Width = kOwnPageWidth;
    page.Height = kOwnPageHeight;
    page.Top = page.Left = kOwnBodyInset;
    page.Bottom = kOwnPageHeight - kOwnBodyInset;
    page.Right = kOwnPageWidth - kOwnBodyInset;
    return page;
  }
  page.Width = Pixels(PropertyOf(master, u"page-width"));
  page.Height = Pixels(PropertyOf(master, u"page-height"));
  if (page.Width <= 0) page.Width = kOwnPageWidth;
  if (page.Height <= 0) page.Height = kOwnPageHeight;
  auto extent = [&](const char16_t* regionName, int32_t base) {
    TXpElement* region = RegionOf(master, regionName);
    return region ? Pixels(PropertyOf(region, u"extent"), base) : 0;
  };
  page.BeforeExtent = extent(u"xsl-region-before", page.Height);
  page.AfterExtent = extent(u"xsl-region-after", page.Height);
  page.StartExtent = extent(u"xsl-region-start", page.Width);
  page.EndExtent = extent(u"xsl-region-end", page.Width);
  page.Top = Pixels(PropertyOf(master, u"margin-top"), page.Height) + page.BeforeExtent;
  page.Bottom = page.Height - Pixels(PropertyOf(master, u"margin-bottom"), page.Height) - page.AfterExtent;
  page.Left = Pixels(PropertyOf(master, u"margin-left"), page.Width) + page.StartExtent;
  page.Right = page.Width - Pixels(PropertyOf(master, u"margin-right"), page.Width) - page.EndExtent;
  // A body squeezed to nothing still gets one pixel, so that every word is written somewhere.
  page.Bottom = std::max(page.Bottom, page.Top + 1);
  page.Right = std::max(page.Right, page.Left + 1);
  return page;
}

void TXpFilterRTF::LayoutPages() {
  // A layout that raised may have left its switches set.
  output_ = false;
  rewriting_ = false;
  pagedBody_ = nullptr;
  bodyStart_ = 0;
  pageTexts_.clear();
  pagesWrittenLater_.clear();
  tableNumbersLater_.clear();
  for (xslt::TXpRegion region : {xslt::TXpRegion::Before, xslt::TXpRegion::After, xslt::TXpRegion::Body,
                                 xslt::TXpRegion::Start, xslt::TXpRegion::End, xslt::TXpRegion::Title})
    if (HasRegionDoc(region)) RegionDoc(region)->IgnoreCase = true;
  currentPage_ = 0;
  if (IsFOResult()) {
    auto* root = dynamic_cast<TXpFORoot*>(ResultDocument()->GetDocumentElement());
    const std::vector<TXpFormattingObject*> sequences =
        root ? root->PageSequences() : std::vector<TXpFormattingObject*>{};
    for (std::size_t i = 0; i < sequences.size(); ++i) LayoutSequence(static_cast<int32_t>(i + 1), sequences[i]);
  } else {
    if (!ownPageMaster_) {
      auto master = xml::MakeRef<TXpFOSimplePageMaster>();
      master->SetAttribute(u"master-name", u"PageMaster");
      master->SetAttribute(u"page-width", u"8.5in");
      master->SetAttribute(u"page-height", u"11in");
      for (const char16_t* margin : {u"margin-top", u"margin-bottom", u"margin-left", u"margin-right"})
        master->SetAttribute(margin, u"25mm");
      master->AppendChild(xml::MakeRef<TXpFORegionBody>());
      ownPageMaster_ = master;
    }
    LayoutSequence(0, nullptr);
  }
  SetPageCount(currentPage_);
  masterAfterLayout_ = CurrentPageMaster();
  TXpElement* body =
      HasRegionDoc(xslt::TXpRegion::Body) ? RegionDoc(xslt::TXpRegion::Body)->GetDocumentElement() : nullptr;
  // In page order, as a reader meets them: entries first met where a page was written again, and pages
  // whose master needed the page count.
  auto later = pagesWrittenLater_.begin();
  for (std::size_t page = 0; page < pageTexts_.size(); ++page) {
    WriteTableNumbersLater(page);
    if (later != pagesWrittenLater_.end() && static_cast<std::size_t>(later->Number) == page + 1) {
      WritePage(*later);
      ++later;
    }
  }
  tableNumbersLater_.clear();
  pagesWrittenLater_.clear();
  // Everything is written: the body's content is no longer needed.
  if (body)
    while (TXpNode* child = body->GetLastChild()) body->RemoveChild(child);
  currentPage_ = 1;
}

void TXpFilterRTF::LayoutSequence(int32_t sequence, TXpElement* pageSequence) {
  TXpElement* body =
      HasRegionDoc(xslt::TXpRegion::Body) ? RegionDoc(xslt::TXpRegion::Body)->GetDocumentElement() : nullptr;
  if (!body) return;
  const std::u16string masterName = pageSequence ? pageSequence->GetAttribute(u"master-name") : u"PageMaster";
  const std::u16string sequenceText = RtfDecimal(sequence);
  currentSequence_ = sequence;
  currentSequenceText_ = sequenceText;
  // The body keeps its children while it is paged; those before bodyStart_ are on earlier pages.
  const xml::TXpNodeList& children = body->ChildNodes();
  // The first element of a later page sequence: this sequence's content ends before it.
  auto laterSequence = [&]() -> int32_t {
    for (int32_t i = bodyStart_; i < children.GetLength(); ++i)
      if (TXpElement* element = AsElement(children.Item(i));
          element && element->NodeName() != u"span" && element->GetAttributeInt(kSequenceAttribute) > sequence)
        return i;
    return -1;
  };
  auto hasContent = [&] {
    for (int32_t i = bodyStart_; i < children.GetLength(); ++i) {
      TXpElement* element = AsElement(children.Item(i));
      if (element ? element->GetAttribute(kSequenceAttribute) == sequenceText : sequence == 0) return true;
    }
    return false;
  };
  TXpPageMasterChoice masterChoice;
  while (hasContent()) {
    ++currentPage_;
    const TXpPageMasterChoice choiceBefore = masterChoice;
    TXpElement* master = PageMasterNamed(masterName, masterChoice);
    // The page holds the part of a child of the body that a cut split off.
    xml::Ref<TXpElement> page = pageDocument_->Document().CreateElement(u"page");
    page->SetAttribute(u"PageMaster", master ? master->GetAttribute(u"master-name") : masterName);
    page->SetAttribute(u"XpPageSeqNum", sequenceText);
    const PageGeometry geometry = GeometryOf(master);
    // The page is written while it is laid out, unless its master is known only with the page count.
    const bool writeNow = WritingMaster(page->GetAttribute(u"PageMaster"), master) == master;
    text_.clear();
    output_ = writeNow;
    if (writeNow)
      WritePageStart(master, geometry);
    else
      WriteRegionShapes(master, geometry);  // the regions' fonts and colours enter the tables in page order
    Area area{geometry.Left, geometry.Top, geometry.Right, geometry.Bottom, geometry.Left, geometry.Top};
    TXpFoPropertyGroupText properties;
    BodyProperties(properties, area);
    flow_.PendingParagraph = false;
    flow_.PendingLines = 0;
    tableDepth_ = 0;
    flow_.SpaceCarried = false;
    pageHasContent_ = false;
    pagedBody_ = body;
    sequenceEndMark_.reset();
    const bool cut = LayoutFlow(*body, area, properties, page.get(), bodyStart_);
    pagedBody_ = nullptr;
    int32_t end = children.GetLength();
    if (cut) {
      end = cutAt_;
      // A child cut off or split wrote more than its part on this page: that is taken back, and a split
      // child's part is written again from the page.
      if (cutAt_ == mark_.Child) {
        ReturnToMark(mark_, area);
        rewriting_ = true;
        LayoutFlow(*page, area, properties, nullptr);
        rewriting_ = false;
      }
    } else if (const int32_t later = laterSequence(); later >= 0) {
      end = later;
      if (sequenceEndMark_) text_.resize(sequenceEndMark_->TextSize);
    }
    output_ = false;
    if (end == bodyStart_ && !page->HasChildNodes()) {
      // Nothing could move: stop rather than make empty pages.
      std::erase_if(tableNumbersLater_, [&](const TableNumberLater& later) { return later.Page == pageTexts_.size(); });
      --currentPage_;
      break;
    }
    pageTexts_.push_back(std::move(text_));
    if (!writeNow) {
      // The page takes its children out of the body now, to be written when the page count is known.
      xml::Ref<TXpElement> whole = pageDocument_->Document().CreateElement(u"page");
      for (const char16_t* name : {u"PageMaster", u"XpPageSeqNum"}) whole->SetAttribute(name, page->GetAttribute(name));
      for (; end > bodyStart_; --end) AppendOwned(*whole, body->RemoveChild(children.Item(bodyStart_)));
      while (TXpNode* child = page->GetFirstChild()) AppendOwned(*whole, page->RemoveChild(child));
      pagesWrittenLater_.push_back({currentPage_, whole, choiceBefore});
    }
    bodyStart_ = end;
    ForgetWrittenChildren(*body);
  }
}

void TXpFilterRTF::ForgetWrittenChildren(TXpNode& body) {
  // Once they are a quarter of the rest: taking the rest off the end and putting it back then costs at
  // most four times the children forgotten, where removing each from the front would move all the others.
  const xml::TXpNodeList& children = body.ChildNodes();
  if (bodyStart_ == 0 || 4 * bodyStart_ < children.GetLength() - bodyStart_) return;
  std::vector<xml::Ref<TXpNode>> rest;
  while (children.GetLength() > bodyStart_) rest.push_back(body.RemoveChild(body.GetLastChild()));
  while (TXpNode* child = body.GetLastChild()) body.RemoveChild(child);
  for (auto child = rest.rbegin(); child != rest.rend(); ++child) body.AppendChild(*child);
  bodyStart_ = 0;
}

void TXpFilterRTF::CutPage(TXpElement& page, TXpNode& node) {
  TXpNode* child = pagedBody_->ChildNodes().Item(mark_.Child);
  if (node.ParentNode() == pagedBody_) {
    cutAt_ = &node == child ? mark_.Child : mark_.Child + 1;
    return;
  }
  // Cut inside the child: the child alone is split, lifted out of the body meanwhile so that the split
  // leaves the body's other children where they are. What goes to this page is copied into the page.
  xml::TXpDocument* document = pagedBody_->GetOwnerDocument();
  const xml::Ref<TXpNode> standIn = document->CreateElement(u"span");
  const xml::Ref<TXpNode> lifted = pagedBody_->ReplaceChild(standIn, child);
  const xml::Ref<TXpNode> top = document->CreateElement(u"span");
  top->AppendChild(lifted);
  SplitAtNode(&page, &node);
  pagedBody_->ReplaceChild(lifted, standIn.get());
  cutAt_ = mark_.Child;
}

TXpElement* TXpFilterRTF::WritingMaster(const std::u16string& name, TXpElement* layoutMaster) {
  if (IsFOResult()) {
    auto* root = dynamic_cast<TXpFORoot*>(ResultDocument()->GetDocumentElement());
    TXpFOLayoutMaster* set = root ? root->LayoutMasterSet() : nullptr;
    TXpFormattingObject* named = set ? set->FindMaster(name) : nullptr;
    if (named && named->FOKind() == foPageSeqMaster) return nullptr;
    return named;
  }
  return layoutMaster;
}

std::string TXpFilterRTF::PageSetupText() {
  TXpElement* master = IsFOResult() ? HeaderMaster() : ownPageMaster_.get();
  std::string setup = "\r\n";
  for (const auto& [word, property] : {std::pair{"\\margb", u"margin-bottom"},
                                       {"\\margr", u"margin-right"},
                                       {"\\margt", u"margin-top"},
                                       {"\\margl", u"margin-left"}}) {
    setup += word;
    RtfAppendDecimal(setup, GetPropertyInt(PropertyOf(master, property), xslt::luTw, 0));
  }
  // The paper size as the pages are laid out, so that a master without one gets the default page.
  const PageGeometry page = GeometryOf(master);
  setup += "\\paperh";
  RtfAppendDecimal(setup, Twips(page.Height));
  setup += "\\paperw";
  RtfAppendDecimal(setup, Twips(page.Width));
  setup += "\\nolead";
  return setup;
}

void TXpFilterRTF::WritePageStart(TXpElement* master, const PageGeometry& geometry) {
  for (const auto& [word, twips] : {std::pair{"\\paperh", Twips(geometry.Height)},
                                    {"\\paperw", Twips(geometry.Width)},
                                    {"\\margb", Twips(geometry.Height - geometry.Bottom)},
                                    {"\\margr", Twips(geometry.Width - geometry.Right)},
                                    {"\\margt", Twips(geometry.Top)},
                                    {"\\margl", Twips(geometry.Left)}}) {
    Emit(word);
    if (output_) RtfAppendDecimal(text_, twips);
  }
  for (std::string_view literal : rtf::kDocumentDefaults) Emit(literal);
  for (std::string_view literal : rtf::kParagraphDefaults) Emit(literal);
  ClearAlignment();
  WriteRegionShapes(master, geometry);
  Emit("}");
}

void TXpFilterRTF::WritePage(PageWrittenLater& later) {
  const int32_t n = later.Number;
  TXpElement& page = *later.Page;
  currentPage_ = n;
  currentSequence_ = page.GetAttributeInt(kSequenceAttribute);
  currentSequenceText_ = RtfDecimal(currentSequence_);
  TXpElement* master = PageMasterNamed(page.GetAttribute(u"PageMaster"), later.Choice);
  const PageGeometry geometry = GeometryOf(master);
  text_.clear();
  output_ = true;
  WritePageStart(master, geometry);
  Area area{geometry.Left, geometry.Top, geometry.Right, geometry.Bottom, geometry.Left, geometry.Top};
  TXpFoPropertyGroupText properties;
  BodyProperties(properties, area);
  flow_.PendingParagraph = false;
  flow_.PendingLines = 0;
  tableDepth_ = 0;
  flow_.SpaceCarried = false;
  LayoutFlow(page, area, properties, nullptr);
  output_ = false;
  pageTexts_[static_cast<std::size_t>(n - 1)] = std::move(text_);
}

TXpFilterRTF::FlowMark TXpFilterRTF::MarkFlow(int32_t child, const Area& area) const {
  return {text_.size(), child, area, flow_};
}

void TXpFilterRTF::ReturnToMark(const FlowMark& mark, Area& area) {
  text_.resize(mark.TextSize);
  area = mark.FlowArea;
  flow_ = mark.Flow;
}

// ---- region shapes ----------------------------------------------------------------------------------------

void TXpFilterRTF::WriteRegionShapes(TXpElement* master, const PageGeometry& page) {
  for (xslt::TXpRegion region :
       {xslt::TXpRegion::Before, xslt::TXpRegion::After, xslt::TXpRegion::Start, xslt::TXpRegion::End})
    WriteRegionShape(region, master, page);
  // The shapes' groups are closed: the body's paragraphs start from the page's defaults again.
  ClearAlignment();
}

void TXpFilterRTF::WriteRegionShape(xslt::TXpRegion region, TXpElement* master, const PageGeometry& page) {
  if (!HasRegionDoc(region)) return;
  TXpElement* root = RegionDoc(region)->GetDocumentElement();
  if (!root) return;
  root->Normalize(false);
  const bool beforeFirst = PropertyOf(RegionOf(master, u"xsl-region-before"), u"precedence") == u"true";
  const bool afterFirst = PropertyOf(RegionOf(master, u"xsl-region-after"), u"precedence") == u"true";
  const int32_t width = page.Right - page.Left;
  const int32_t height = page.Bottom - page.Top;
  // The rectangle relative to the body's top left corner, where the shape is anchored.
  int32_t top = 0, bottom = height, left = 0, right = width;
  switch (region) {
    case xslt::TXpRegion::Before:
    case xslt::TXpRegion::After: {
      const bool first = region == xslt::TXpRegion::Before ? beforeFirst : afterFirst;
      if (first) left = -page.StartExtent, right = width + page.EndExtent;
      if (region == xslt::TXpRegion::Before) {
        // The header box stands above the body's first paragraph, clear of the body's own padding.
        TXpElement* body = RegionOf(master, u"xsl-region-body");
        top = -page.BeforeExtent - Pixels(PropertyOf(body, u"padding-before"), page.Height);
        bottom = -Pixels(PropertyOf(body, u"padding-top"), page.Height);
      } else {
        top = height, bottom = height + page.AfterExtent;
      }
      break;
    }
    default:
      if (region == xslt::TXpRegion::Start)
        left = -page.StartExtent, right = 0;
      else
        left = width, right = width + page.EndExtent;
      if (!beforeFirst) top = -page.BeforeExtent;
      if (!afterFirst) bottom = height + page.AfterExtent;
      break;
  }
  TXpFoPropertyGroupText properties;
  SetElementProperties(properties, *root);
  auto content = [&] {
    Area area{0, 0, std::max(right - left, 1), std::max(bottom - top, 1), 0, 0};
    flow_.PendingParagraph = false;
    flow_.PendingLines = 0;
    flow_.SpaceCarried = false;
    ClearAlignment();
    LayoutFlow(*root, area, properties, nullptr);
  };
  auto emitTwips = [this](std::string_view word, int32_t pixels) {
    Emit(word);
    if (output_) RtfAppendDecimal(text_, Twips(pixels));
  };
  emitTwips("{\\shp{\\*\\shpinst\\shptop", top);
  emitTwips("\\shpleft", left);
  emitTwips("\\shpright", right);
  emitTwips("\\shpbottom", bottom);
  for (std::string_view literal : rtf::kShapeStart) Emit(literal);
  content();
  Emit("}}}");
  for (std::string_view literal : rtf::kFallbackStart) Emit(literal);
  Emit(region == xslt::TXpRegion::Before ? rtf::kFallbackMarginBefore : rtf::kFallbackMarginOther);
  content();
  emitTwips("}\\dpx", left);
  emitTwips("\\dpy", top);
  emitTwips("\\dpxsize", right - left);
  emitTwips("\\dpysize", bottom - top);
  for (std::string_view literal : rtf::kFallbackFill) Emit(literal);
  flow_.PendingParagraph = false;
}

// ---- flow -------------------------------------------------------------------------------------------------

bool TXpFilterRTF::LayoutFlow(TXpNode& element, Area& area, const TXpFoPropertyGroup& inherited, TXpElement* page,
                              int32_t first) {
  const std::u16string& sequenceText = currentSequenceText_;
  const bool paging = &element == pagedBody_;
  for (int32_t i = first; i < element.ChildNodes().GetLength(); ++i) {
    TXpNode* child = element.ChildNodes().Item(i);
    TXpNode* next = element.ChildNodes().Item(i + 1);
    if (paging) {
      mark_ = MarkFlow(i, area);
      if (TXpElement* childElement = AsElement(child);
          !sequenceEndMark_ && childElement && childElement->NodeName() != u"span" &&
          childElement->GetAttributeInt(kSequenceAttribute) > currentSequence_)
        sequenceEndMark_ = mark_;
    }
    // A page is cut only after something is on it, so a child too big for any page cannot loop forever.
    const bool pageHadContent = pageHasContent_;
    if (IsTextLike(*child)) {
      AlignmentToRTF(child->NodeValue(), child->NodeType() == xml::CDATA_SECTION_NODE, area, inherited);
    } else if (TXpElement* childElement = AsElement(child)) {
      if (childElement->NodeName() != u"span" && childElement->GetAttribute(kSequenceAttribute) != sequenceText)
        continue;
      TXpFoPropertyGroup properties;
      properties.InheritFrom(inherited);
      SetElementProperties(properties, *childElement);
      const std::u16string breakBefore = properties.Get(u"break-before");
      const std::u16string breakAfter = properties.Get(u"break-after");
      if (page && !breakBefore.empty()) {
        // Whatever happens, the break is used up here: the rest of the element starts the next page.
        childElement->SetAttribute(u"break-before", u"");
        if (ForcedBreakCuts(ParseBreak(breakBefore), currentPage_, pageHadContent)) {
          CutPage(*page, *child);
          return true;
        }
      }
      if (LayoutElement(*childElement, area, properties, page)) return true;
      if (page && next && ForcedBreakCuts(ParseBreak(breakAfter), currentPage_, true)) {
        CutPage(*page, *next);
        return true;
      }
    } else {
      continue;
    }
    if (page && pageHadContent && area.Y > area.Bottom) {
      CutPage(*page, *child);
      return true;
    }
  }
  return false;
}

bool TXpFilterRTF::LayoutElement(TXpElement& element, Area& area, TXpFoPropertyGroup& properties, TXpElement* page) {
  const std::u16string& name = element.NodeName();
  const bool inCell = element.ParentNode() && element.ParentNode()->NodeName() == u"td";
  if (name == u"div" || name == u"p") {
    if (flow_.PendingParagraph && flow_.PendingLines > 0) {
      if (inCell) {
        // A block after text in a cell starts a paragraph of its own inside the cell.
        Emit("\\par\\intbl ");
        flow_.SpaceCarried = false;
        area.Y += ScaleValue(FontPixels(properties));
        area.X = area.Left + area.StartIndent;
      } else {
        area.LineHeight = ScaleValue(FontPixels(properties));
        NewLine(area, properties);
      }
      --flow_.PendingLines;
      flow_.PendingParagraph = false;
    }
    SpaceValues(kSpaceBefore, area, properties);
    const int32_t outerIndent = area.StartIndent;
    EnterBlockIndents(area, properties);
    if (LayoutFlow(element, area, properties, page)) return true;
    SpaceValues(kSpaceAfter, area, properties);
    // What follows the block starts its lines where the block's parent does.
    const bool atLineStart = area.AtLineStart();
    area.StartIndent = outerIndent;
    area.FirstLineIndent = 0;
    if (atLineStart) area.X = area.Left + area.StartIndent;
    return false;
  }
  if (name == u"br") {
    area.LineHeight = ScaleValue(BlankHeight(properties));
    NewLine(area, properties);
    return false;
  }
  if (name == u"hr") {
    NewLine(area, properties);
    if (TXpNode* previous = element.GetPreviousSibling(); previous && IsTextLike(*previous) && flow_.PendingParagraph) {
      Emit("\\par");
      area.Y += area.LineHeight;
      --flow_.PendingLines;
      flow_.PendingParagraph = false;
    }
    WriteRule(area, properties);
    NewLine(area, properties);
    return false;
  }
  if (name == u"PAGENUM") {
    AlignmentToRTF(RtfDecimal(currentPage_), false, area, properties);
    return false;
  }
  if (name == u"table") {
    area.LineHeight = ScaleValue(BlankHeight(properties));
    NewLine(area, properties);
    SpaceValues(kSpaceBefore, area, properties);
    NewLine(area, properties);
    ++tableDepth_;
    const bool cut = LayoutFlow(element, area, properties, page);
    --tableDepth_;
    if (cut) return true;
    Emit("\\pard");
    ClearAlignment();
    if (flow_.PendingParagraph) --flow_.PendingLines;
    flow_.PendingParagraph = false;
    // An empty paragraph ends the table: readers keep the first paragraph after a row in the table's
    // layout and would drop a page break written there.
    area.LineHeight = ScaleValue(BlankHeight(properties));
    NewLine(area, properties);
    return false;
  }
  if (name == u"tr") {
    LayoutRow(element, area, properties);
    return false;
  }
  return LayoutFlow(element, area, properties, page);
}

void TXpFilterRTF::SpaceValues(const char16_t* const (&names)[4], Area& area, const TXpFoPropertyGroup& properties) {
  for (const char16_t* name : names)
    if (const std::u16string value = properties.Get(name); !value.empty()) {
      area.LineHeight = ScaleValue(Pixels(value));
      NewLine(area, properties);
    }
}

void TXpFilterRTF::LayoutRow(TXpElement& row, Area& area, const TXpFoPropertyGroup& properties) {
  for (std::string_view literal : rtf::kRowStart) Emit(literal);
  ClearAlignment();
  flow_.PendingParagraph = false;
  pageHasContent_ = true;
  const std::u16string& sequenceText = currentSequenceText_;
  std::vector<TXpElement*> cells;
  for (const auto& child : row.ChildNodes())
    if (TXpElement* cell = AsElement(child.get());
        cell && cell->NodeName() == u"td" && cell->GetAttribute(kSequenceAttribute) == sequenceText)
      cells.push_back(cell);
  // The table is at least kMinTableWidth wide; cells of a given width take it, "*" cells share the rest.
  const int32_t tableWidth = std::max(area.Right - area.Left, kMinTableWidth);
  auto isShared = [](const std::u16string& width) { return width.empty() || width == u"*"; };
  int32_t fixedWidth = 0;
  int32_t sharedCells = 0;
  for (TXpElement* cell : cells) {
    const std::u16string width = cell->GetAttribute(u"width");
    if (isShared(width))
      ++sharedCells;
    else
      fixedWidth += Pixels(width, tableWidth);
  }
  const int32_t sharedWidth = sharedCells ? std::max(tableWidth - fixedWidth, 0) / sharedCells : 0;
  const int32_t rowTop = area.Y;
  int32_t rowBottom = rowTop + ScaleValue(BlankHeight(properties));
  int32_t cellLeft = area.Left;
  for (TXpElement* cell : cells) {
    TXpFoPropertyGroup cellProperties;
    cellProperties.InheritFrom(properties);
    SetElementProperties(cellProperties, *cell);
    const std::u16string widthText = cell->GetAttribute(u"width");
    const int32_t width = isShared(widthText) ? sharedWidth : Pixels(widthText, tableWidth);
    Area cellArea;
    cellArea.Left = cellLeft + Pixels(cellProperties.Get(u"padding-left")) + Pixels(cellProperties.Get(u"margin-left"));
    cellArea.Right = std::max(
        cellLeft + width - Pixels(cellProperties.Get(u"padding-right")) - Pixels(cellProperties.Get(u"margin-right")),
        cellArea.Left);
    cellArea.Top = rowTop + Pixels(cellProperties.Get(u"padding-top"));
    cellArea.Bottom = area.Bottom;
    cellArea.StartIndent = StartIndentOf(cellProperties, cellArea);
    cellArea.X = cellArea.Left + cellArea.StartIndent;
    cellArea.Y = cellArea.Top;
    flow_.PendingParagraph = false;
    flow_.SpaceCarried = false;
    LayoutFlow(*cell, cellArea, cellProperties, nullptr);
    Emit("\\cell \r\n");
    flow_.PendingParagraph = false;
    rowBottom = std::max(rowBottom, cellArea.Y + std::max(cellArea.LineHeight, ScaleValue(BlankHeight(properties))));
    cellLeft += width;
  }
  for (std::string_view literal : rtf::kRowEnd) Emit(literal);
  ClearAlignment();
  area.Y = rowBottom;
  area.X = area.Left + area.StartIndent;
}

void TXpFilterRTF::NewLine(Area& area, const TXpFoPropertyGroup& properties) {
  if (area.LineHeight == 0) return;
  area.Y += area.LineHeight;
  area.StartIndent = StartIndentOf(properties, area);
  area.FirstLineIndent = 0;
  area.X = area.Left + area.StartIndent;
  flow_.SpaceCarried = false;
  ApplyFont(properties);
  const int64_t points = std::lround(static_cast<double>(area.LineHeight) * kPointsPerInch / VerticalResolution());
  Emit("\r\n{\\fs");
  if (output_) RtfAppendDecimal(text_, 2 * points);
  Emit("\\par}");
  // Only a block's first line is indented by its text-indent; the lines after it are paragraphs too.
  if (flow_.FirstIndentTwips != 0) {
    Emit("\\fi0 ");
    flow_.FirstIndentTwips = 0;
  }
}

int32_t TXpFilterRTF::StartIndentOf(const TXpFoPropertyGroup& properties, const Area& area) {
  return std::max(Pixels(properties.Get(u"start-indent"), area.Right - area.Left), 0);
}

void TXpFilterRTF::EnterBlockIndents(Area& area, const TXpFoPropertyGroup& properties) {
  const bool atLineStart = area.AtLineStart();
  area.StartIndent = StartIndentOf(properties, area);
  if (!atLineStart) return;
  // A first line indented back past the area's edge starts at the edge.
  area.FirstLineIndent = std::max(Pixels(properties.Get(u"text-indent"), area.Right - area.Left), -area.StartIndent);
  area.X = area.Left + area.StartIndent + area.FirstLineIndent;
}

void TXpFilterRTF::WriteIndents(const Area& area) {
  const int32_t indent = Twips(area.StartIndent);
  const int32_t firstIndent = area.AtLineStart() ? Twips(area.FirstLineIndent) : 0;
  if (indent == flow_.IndentTwips && firstIndent == flow_.FirstIndentTwips) return;
  flow_.IndentTwips = indent;
  flow_.FirstIndentTwips = firstIndent;
  if (!output_) return;
  for (const char* word : {"\\li", "\\lin"}) {
    text_ += word;
    RtfAppendDecimal(text_, indent);
  }
  text_ += "\\fi";
  RtfAppendDecimal(text_, firstIndent);
  text_ += ' ';
}

void TXpFilterRTF::BodyProperties(TXpFoPropertyGroup& properties, Area& area) {
  if (!HasRegionDoc(xslt::TXpRegion::Body)) return;
  if (TXpElement* body = RegionDoc(xslt::TXpRegion::Body)->GetDocumentElement())
    SetElementProperties(properties, *body);
  area.StartIndent = StartIndentOf(properties, area);
  area.X = area.Left + area.StartIndent;
}

void TXpFilterRTF::WriteRule(Area& area, const TXpFoPropertyGroup& properties) {
  Emit(rtf::kRule);
  pageHasContent_ = true;
  area.Y += std::max(Pixels(properties.Get(u"rule-thickness")), 1);
}

void TXpFilterRTF::AlignmentToRTF(const std::u16string& text, bool raw, Area& area,
                                  const TXpFoPropertyGroup& properties) {
  if (std::all_of(text.begin(), text.end(), IsBlank)) {
    // A blank between two runs is written before the next word, if that word does not start a line.
    if (!text.empty()) flow_.SpaceCarried = true;
    return;
  }
  ApplyFont(properties);
  if (!flow_.PendingParagraph) {
    flow_.PendingParagraph = true;
    ++flow_.PendingLines;
    const std::u16string align = properties.Get(u"text-align");
    if (align == u"end" || align == u"right") {
      if (!flow_.AlignRight) Emit("\\qr ");
      flow_.AlignRight = true;
      flow_.AlignCenter = false;
    } else if (align == u"center") {
      if (!flow_.AlignCenter) Emit("\\qc ");
      flow_.AlignCenter = true;
      flow_.AlignRight = false;
    } else {
      flow_.AlignRight = false;
      flow_.AlignCenter = false;
      Emit("\\ql ");
    }
    WriteIndents(area);
  }
  pageHasContent_ = true;
  MeasureWith(properties);
  area.LineHeight = std::max(area.LineHeight, ScaleValue(BlankHeight(properties)));
  const std::u16string whiteSpace = properties.Get(u"white-space");
  if (whiteSpace == u"pre" || whiteSpace == u"no-wrap") {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find(u'\n', start);
      const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
      WriteText(line, raw);
      area.X += static_cast<int32_t>(std::lround(measure_.TextWidth(line)));
      if (end == std::u16string::npos) break;
      NewLine(area, properties);
      start = end + 1;
    }
    flow_.SpaceCarried = false;
    return;
  }
  WriteWords(text, raw, area, properties);
}

namespace {

bool HasSurrogate(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; });
}

}  // namespace

void TXpFilterRTF::WriteWords(std::u16string_view text, bool raw, Area& area, const TXpFoPropertyGroup& properties) {
  // White space collapses to single blanks; every word is written, wherever it falls on the page.
  // Raw RTF gets its paragraph marks first, so that its line breaks survive the word split.
  // Raw RTF that would break the groups around it is written as plain text instead.
  if (raw && !RtfIsBalanced(text)) raw = false;
  const double blankWidth = measure_.TextWidth(" ");
  double x = area.X;
  bool wrapped = false;
  auto place = [&](double width, bool spaceBefore) {
    const double lineStart = area.Left + area.StartIndent + area.FirstLineIndent;
    const double gap = spaceBefore && x > lineStart ? blankWidth : 0;
    if (WordStartsNewLine(x, lineStart, gap, width, area.Right)) {
      // The blank ends the line, so that the reader's own wrapping still sees two words.
      if (gap > 0) Emit(" ");
      NewLine(area, properties);
      wrapped = true;
      x = area.X;
    } else if (gap > 0) {
      Emit(" ");
      x += gap;
    }
    x += width;
  };
  bool spaceAfter = flow_.SpaceCarried;
  if (raw) {
    // Raw RTF is 7-bit once its paragraph marks and characters are written.
    const std::string rtf = RtfRawText(text, tableDepth_ > 0);
    ForEachWord(std::string_view(rtf), spaceAfter, [&](std::string_view word, bool spaceBefore) {
      place(measure_.TextWidth(word), spaceBefore);
      Emit(word);
    });
  } else {
    // A lone surrogate is measured and written as U+FFFD.
    std::u16string replaced;
    if (HasSurrogate(text)) {
      replaced = xml::XpFromUtf8(xml::XpToUtf8(text));
      text = replaced;
    }
    ForEachWord(text, spaceAfter, [&](std::u16string_view word, bool spaceBefore) {
      place(measure_.TextWidth(word), spaceBefore);
      if (output_) RtfAppendEscaped(text_, word);
    });
  }
  // A line break inside the run drops the blank it ended with.
  flow_.SpaceCarried = spaceAfter && !wrapped;
  area.X = static_cast<int32_t>(std::lround(x));
}

}  // namespace wendrel::output
