/*
 * Builds the result as region documents and then shows it as pages in a bitmap. Reset starts each
 * run: it reads the paper, sizes the page bitmap and empties the page model and the region
 * documents. While a style is applied, result elements, text and formatting objects go into the
 * current region document. Each formatting object becomes an element, and `opened_` keeps one
 * entry per object so that its end can move output back to that element's parent. ApplyStyleEnd
 * checks the nesting depth, lays out the pages, repaints the current page and clamps the slide
 * positions so the window stays on the bitmap.
 */
#include "output/filter_print.h"

#include <algorithm>

#include "output/fo_object_detail.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/node_walk.h"
#include "xml/parser.h"
#include "xslt/fo_object.h"

namespace wendrel::output {

using xml::TXpComponent;
using xml::TXpNode;

namespace {

// The regions in the order the constructor names their roots, Reset clears them and the depth
// check visits them.
constexpr xslt::TXpRegion kRegionsInClearOrder[] = {xslt::TXpRegion::Before, xslt::TXpRegion::After,
                                                    xslt::TXpRegion::Body,   xslt::TXpRegion::Start,
                                                    xslt::TXpRegion::End,    xslt::TXpRegion::Title};

// The layout walks the content by recursion; content nested deeper than a parsed document may be is
// refused before it can run the stack over.
void RefuseDeepNesting(TXpFilterPrint& filter) {
  constexpr std::size_t kMaxDepth = xml::TXpParser::kMaxElementDepth;
  for (auto region : kRegionsInClearOrder)
    if (filter.HasRegionDoc(region) && xml::NestsDeeperThan(*filter.RegionDoc(region), kMaxDepth))
      throw xml::EXpException(
          xml::XpFormat(u"The page content nests too deeply (more than %d levels).", {std::int64_t{kMaxDepth}}));
}

// `std::to_string` yields only ASCII digits and a minus sign, so widening each char to char16_t
// keeps the text; -12 gives u"-12".
std::u16string Digits(int32_t number) {
  const std::string text = std::to_string(number);
  return {text.begin(), text.end()};
}

}  // namespace

// Every region root is a "span". The 1x1 bitmap stands until the first Reset sizes it from the
// paper.
TXpFilterPrint::TXpFilterPrint() : pageModel_(std::make_unique<xml::TXpObjModel>()) {
  SetFilterKind("PRINT");
  for (auto region : kRegionsInClearOrder) SetRegionRootName(region, u"span");
  pageBitmap_ = TXpCanvas::ForImage(1, 1, kDefaultResolution);
}

TXpFilterPrint::~TXpFilterPrint() = default;

void TXpFilterPrint::SetScreenResolution(int32_t horizontal, int32_t vertical) {
  // A zero or negative value falls back to kDefaultResolution, so the paper size in pixels never
  // rests on a non-positive resolution.
  screenDpiX_ = horizontal > 0 ? horizontal : kDefaultResolution;
  screenDpiY_ = vertical > 0 ? vertical : kDefaultResolution;
}

void TXpFilterPrint::Invalidate() {
  // Only tells the host to repaint; with no handler set nothing happens.
  if (OnInvalidate) OnInvalidate();
}

void TXpFilterPrint::SetHSlidePosition(int32_t value) {
  // Only the upper end is clamped: with a limit of 200, a value of 350 becomes 200. A negative
  // value is kept, and Paint clips it.
  hSlidePosition_ = std::min(value, horizontalLimit_);
  Invalidate();
}

void TXpFilterPrint::SetVSlidePosition(int32_t value) {
  vSlidePosition_ = std::min(value, verticalLimit_);
  Invalidate();
}

void TXpFilterPrint::SetPageCurrent(int32_t n) {
  // A page outside 1..PageCount resets the number to 1 without painting or notifying. After a
  // layout with no pages, every call lands here.
  if (n >= 1 && n <= PageCount()) {
    pageCurrent_ = n;
    RenderPage(n);
    Invalidate();
  } else {
    pageCurrent_ = 1;
  }
}

void TXpFilterPrint::RecomputeLimits() {
  // How far the window can slide: a bitmap 816 wide in a control 600 wide gives 216. A control
  // larger than the bitmap gives 0.
  verticalLimit_ = std::max(0, bitmapHeight_ - controlHeight_);
  horizontalLimit_ = std::max(0, bitmapWidth_ - controlWidth_);
}

void TXpFilterPrint::Resize(int32_t width, int32_t height) {
  // Sizes are clamped at 0, and the limits are recomputed before the positions are pulled back.
  // Growing the control or shrinking the bitmap can never leave the window past the bitmap's edge.
  controlWidth_ = std::max(0, width);
  controlHeight_ = std::max(0, height);
  RecomputeLimits();
  vSlidePosition_ = std::min(vSlidePosition_, verticalLimit_);
  hSlidePosition_ = std::min(hSlidePosition_, horizontalLimit_);
  if (OnResize) OnResize();
  Invalidate();
}

TXpFilterPrint::TXpWindowCopy TXpFilterPrint::Paint() const {
  // A negative slide position is kept as given; the copy starts outside the bitmap there.
  const int32_t left = std::max(hSlidePosition_, 0), top = std::max(vSlidePosition_, 0);
  // With hSlide 100, control 600 and bitmap 816: left 100, right 700, width 600. With hSlide -50:
  // left 0, right 550, width 550.
  const int32_t right = std::min(hSlidePosition_ + controlWidth_, bitmapWidth_);
  const int32_t bottom = std::min(vSlidePosition_ + controlHeight_, bitmapHeight_);
  // A control of zero width or height, or a window wholly off the bitmap, copies nothing.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

void TXpFilterPrint::Reset() {
  // The base state is cleared before this filter's own page state.
  TXpFilterBase::Reset();
  opened_.clear();
  paperSizeCode_ = paperOrientation_ = -1;
  // The count of the previous run would make a middle page of this one look like the last.
  SetPageCount(0);
  // A fresh model, so the page elements of the previous run are gone before any layout.
  pageModel_ = std::make_unique<xml::TXpObjModel>();

  // With no ReadPaper handler, a default TXpPaper is used.
  const TXpPaper paper = ReadPaper ? ReadPaper() : TXpPaper{};
  paperSizeCode_ = paper.SizeCode;
  paperOrientation_ = paper.Orientation;
  const TXpBitmapSize size = PageBitmapSize(paper, screenDpiX_, screenDpiY_);
  // The base filter gets the resolution of the page bitmap rather than the screen's.
  SetResolution(size.DpiX, size.DpiY);
  // The bitmap is rebuilt only when its width, height or horizontal resolution changed. Otherwise
  // the same bitmap is reused and painted white.
  if (!pageBitmap_ || pageBitmap_->Width() != size.Width || pageBitmap_->Height() != size.Height ||
      pageBitmap_->Dpi() != size.DpiX) {
    pageBitmap_ = TXpCanvas::ForImage(size.Width, size.Height, size.DpiX);
  } else {
    // A run with nothing to show must not show the previous run's page.
    pageBitmap_->ClearClip();
    pageBitmap_->FillRect({0, 0, double(size.Width), double(size.Height)}, {255, 255, 255});
  }
  bitmapWidth_ = size.Width;
  bitmapHeight_ = size.Height;

  // Every region document starts again with an empty "span" root.
  for (auto region : kRegionsInClearOrder) ClearDocument(*RegionDoc(region), u"span");
  RecomputeLimits();
  // The setters are used so that a position pulled back also triggers a repaint.
  if (vSlidePosition_ > verticalLimit_) SetVSlidePosition(verticalLimit_);
  if (hSlidePosition_ > horizontalLimit_) SetHSlidePosition(horizontalLimit_);
  // Output goes to the body region until something selects another region document.
  SelectRegionDoc(u"xsl-region-body");
}

// Every style application starts from a full Reset.
void TXpFilterPrint::ApplyStyleStart(TXpComponent* /*Sender*/) { Reset(); }

// The base end comes first, then a new page model and an empty page document. The depth check runs
// before LayoutPages, whose recursion it protects. If it throws, no pages are laid out.
void TXpFilterPrint::ApplyStyleEnd(TXpComponent* Sender) {
  TXpFilterBase::ApplyStyleEnd(Sender);
  pageModel_ = std::make_unique<xml::TXpObjModel>();
  ClearDocument(PageDocument(), u"span");
  RefuseDeepNesting(*this);
  LayoutPages();
  // Keeps the page the user was on if the new layout still has it; otherwise page 1.
  SetPageCurrent(pageCurrent_);
  // Resizing to the current size recomputes the limits for the new bitmap and notifies the host.
  Resize(controlWidth_, controlHeight_);
}

bool TXpFilterPrint::RenderFile(const std::u16string& fileName) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderFile(fileName); });
}

bool TXpFilterPrint::RenderMemory(const void* buffer, std::size_t size) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderMemory(buffer, size); });
}

bool TXpFilterPrint::RenderStream(xml::TStream& stream) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderStream(stream); });
}

void TXpFilterPrint::Attribute(TXpComponent* /*Sender*/, const std::u16string& Name, const std::u16string& Value) {
  // Attributes with no target element are dropped.
  if (xml::TXpElement* target = AttributeTarget()) target->SetAttribute(Name, Value);
}

void TXpFilterPrint::CDATASection(TXpComponent* /*Sender*/, const std::u16string& Text, bool /*Escape*/) {
  // Stays a CDATA section in the result. The Escape flag is ignored, and text is dropped when
  // there is no current node.
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateCDataSection(Text));
}

void TXpFilterPrint::ElementStart(TXpComponent* Sender, const std::u16string& Name) {
  TXpFilterBase::ElementStart(Sender, Name);
  // Stamps only an element that became both the attribute target and the current node. In the
  // third page sequence the value is "3".
  if (xml::TXpElement* element = AttributeTarget(); element && element == CurrentResultNode()) {
    element->SetAttribute(u"XpPageSeqNum", Digits(PageSequenceCount()));
  }
}

void TXpFilterPrint::ElementEnd(TXpComponent* Sender, const std::u16string& Name) {
  TXpFilterBase::ElementEnd(Sender, Name);
}

void TXpFilterPrint::Text(TXpComponent* /*Sender*/, const std::u16string& Text) {
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateTextNode(Text));
}

void TXpFilterPrint::TextNode(TXpComponent* Sender, TXpNode* Node) {
  // Null nodes and empty text are skipped.
  if (Node && !Node->NodeValue().empty()) Text(Sender, Node->NodeValue());
}

void TXpFilterPrint::FormatObject(TXpComponent* Sender, TXpNode* Object) {
  TXpFilterBase::FormatObject(Sender, Object);
  const auto* object = dynamic_cast<const TXpFormattingObject*>(Object);
  // Nodes that are not formatting objects open nothing here.
  if (!object) return;
  struct Opening {
    int Kind;
    std::u16string_view Element;
    std::u16string_view Width;  // a "width" attribute the element gets
  };
  // Kinds without an entry, such as a flow, open no element. The list block spans the full width,
  // its label 10% and its body "*".
  static constexpr Opening kOpenings[] = {
      {foBlock, u"p", u""},
      {foInline, u"span", u""},
      {foLeader, u"hr", u""},
      {foListBlock, u"table", u"100%"},
      {foListItem, u"tr", u""},
      {foListItemBody, u"td", u"*"},
      {foListItemLabel, u"td", u"10%"},
      {foPageNumber, u"PAGENUM", u""},
      {foStaticContent, u"STATIC", u""},
  };
  xml::TXpElement* opened = nullptr;
  for (const auto& opening : kOpenings) {
    if (opening.Kind != object->FOKind()) continue;
    // Goes through this class's ElementStart, so the element is stamped with XpPageSeqNum.
    ElementStart(Sender, std::u16string(opening.Element));
    opened = AttributeTarget();
    // The object's properties become attributes by name. A table width set afterwards overrides
    // any "width" property.
    if (opened && object->Attributes()) {
      for (const auto& property : *object->Attributes())
        opened->SetAttribute(property->NodeName(), property->NodeValue());
    }
    if (opened && !opening.Width.empty()) opened->SetAttribute(u"width", std::u16string(opening.Width));
    break;
  }
  // Pushed even when null, so each FormatObjectEnd pops the entry of its own object.
  opened_.push_back(opened);
}

void TXpFilterPrint::FormatObjectEnd(TXpComponent* Sender) {
  if (!opened_.empty()) {
    // Whatever the object left open inside it closes with it, so what follows lands after it.
    if (xml::TXpElement* opened = opened_.back(); opened && opened->ParentNode()) {
      // Objects that opened nothing leave the current node where it is.
      SetCurrentResultNode(opened->ParentNode());
    }
    opened_.pop_back();
  }
  // This filter's own closing happens before the base end handler.
  TXpFilterBase::FormatObjectEnd(Sender);
}

}  // namespace wendrel::output
