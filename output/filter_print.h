#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/canvas_detail.h"
#include "output/printer_info.h"
#include "xml/obj_model.h"
#include "xml/ref.h"
#include "xslt/filter_base.h"

namespace wendrel::output {

// Shows a transformation result, or an XSL-FO document, as printed pages: the result is cut into pages the
// size of the default printer's paper, one page at a time is painted into the page bitmap, and a window of
// the control's size onto that bitmap can be slid both ways. A host prints by running RenderPage on a
// canvas of its own (a PDF canvas, say) for every page.
class TXpFilterPrint : public xslt::TXpFilterBase {
 public:
  TXpFilterPrint();
  xslt::TXpFilterKind Kind() const override { return xslt::TXpFilterKind::Print; }
  ~TXpFilterPrint() override;

  // The events of the control.
  std::function<void()> OnInvalidate;
  std::function<void()> OnResize;
  std::function<void(int32_t x, int32_t y)> OnClick;
  std::function<void(int32_t x, int32_t y)> OnDblClick;
  std::function<void(int32_t x, int32_t y)> OnMouseDown;
  std::function<void(int32_t x, int32_t y)> OnMouseMove;
  std::function<void(int32_t x, int32_t y)> OnMouseUp;

  // The screen's pixels per inch, read by the next Reset; 96 until the host gives its own.
  void SetScreenResolution(int32_t horizontal, int32_t vertical);
  // How the default printer is read; the host or a test may replace it.
  std::function<TXpPaper()> ReadPaper = [] { return ReadDefaultPaper(); };

  int32_t HSlidePosition() const { return hSlidePosition_; }
  void SetHSlidePosition(int32_t value);
  int32_t VSlidePosition() const { return vSlidePosition_; }
  void SetVSlidePosition(int32_t value);
  int32_t HorizontalLimit() const { return horizontalLimit_; }
  int32_t VerticalLimit() const { return verticalLimit_; }
  int32_t PageCurrent() const { return pageCurrent_; }
  void SetPageCurrent(int32_t n);
  int32_t PaperOrientation() const { return paperOrientation_; }
  int32_t PaperSizeCode() const { return paperSizeCode_; }
  int32_t BitmapWidth() const { return bitmapWidth_; }
  int32_t BitmapHeight() const { return bitmapHeight_; }
  TXpCanvas& PageBitmap() { return *pageBitmap_; }
  // The "page" elements of the last layout pass.
  xml::TXpDocument& PageDocument() { return pageModel_->Document(); }

  // The control was resized to width x height.
  void Resize(int32_t width, int32_t height);
  int32_t ControlWidth() const { return controlWidth_; }
  int32_t ControlHeight() const { return controlHeight_; }
  // The part of the page bitmap the control shows: from the slide positions, the control's size, clipped
  // to the bitmap (empty when the window lies outside it).
  struct TXpWindowCopy {
    int32_t SourceX = 0, SourceY = 0, Width = 0, Height = 0;
  };
  TXpWindowCopy Paint() const;

  // Paints page n into the page bitmap, or into target when one is given.
  virtual void RenderPage(int32_t n, TXpCanvas* target = nullptr);

  void Reset() override;
  bool RenderFile(const std::u16string& fileName) override;
  bool RenderMemory(const void* buffer, std::size_t size) override;
  bool RenderStream(xml::TStream& stream) override;
  void ApplyStyleEnd(xml::TXpComponent* Sender) override;
  void ApplyStyleStart(xml::TXpComponent* Sender) override;
  void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value) override;
  void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape) override;
  void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object) override;
  void FormatObjectEnd(xml::TXpComponent* Sender) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;

 private:
  struct Area;
  struct PageGeometry;
  class Flow;
  friend class Flow;

  void Invalidate();
  void RecomputeLimits();
  // Builds the page document from the region-body content.
  void LayoutPages();
  // The simple page master a page was laid out on; nullptr for the made-up master of a result that is
  // no XSL-FO document.
  xml::TXpElement* MasterOfPage(const xml::TXpElement& page);
  PageGeometry GeometryOf(xml::TXpElement* master);
  int32_t PixelsOf(const std::u16string& length, int32_t percentBase);

  std::unique_ptr<TXpCanvas> pageBitmap_;
  int32_t bitmapHeight_ = 0, bitmapWidth_ = 0;
  int32_t horizontalLimit_ = 0;
  int32_t hSlidePosition_ = 0;
  int32_t paperOrientation_ = -1;
  int32_t paperSizeCode_ = -1;
  std::unique_ptr<xml::TXpObjModel> pageModel_;
  int32_t verticalLimit_ = 0;
  int32_t vSlidePosition_ = 0;
  int32_t pageCurrent_ = 1;
  int32_t controlWidth_ = 0, controlHeight_ = 0;
  int32_t screenDpiX_ = kDefaultResolution, screenDpiY_ = kDefaultResolution;
  // What each formatting object opened in the result, closed again at its end.
  std::vector<xml::TXpElement*> opened_;
};

}  // namespace wendrel::output
