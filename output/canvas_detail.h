#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/text_measure_detail.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace wendrel::output {

struct TXpRGB {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TXpRGB&) const = default;
};

struct TXpRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What the print filter draws with: a page bitmap or a PDF page. Coordinates are device pixels at the
// canvas resolution; text is measured and drawn with the same unhinted Liberation faces.
class TXpCanvas {
 public:
  // An RGB bitmap of width x height pixels, filled white.
  static std::unique_ptr<TXpCanvas> ForImage(int32_t width, int32_t height, int32_t dpi);
  // A PDF file whose pages are width x height pixels at dpi; each NextPage() ends one page.
  static std::unique_ptr<TXpCanvas> ForPdf(const std::string& fileName, int32_t width, int32_t height, int32_t dpi);
  ~TXpCanvas();
  TXpCanvas(const TXpCanvas&) = delete;
  TXpCanvas& operator=(const TXpCanvas&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Dpi() const { return measure_.Dpi(); }

  void FillRect(const TXpRect& rect, TXpRGB color);
  // Sets the pen for LineTo and the outlines; a width below 1 draws a hairline of 1.
  void SetPen(TXpRGB color, double width);
  void Line(double x1, double y1, double x2, double y2);
  // Limits drawing to rect until ClearClip.
  void Clip(const TXpRect& rect);
  void ClearClip();

  void SetFont(const TXpFontSpec& font, TXpRGB color);
  // An opaque background fills behind each text drawn; transparent draws only the glyphs.
  void SetTextBackground(bool opaque, TXpRGB color = {255, 255, 255});
  // Draws UTF-8 text with its top-left corner at (x, y).
  void TextOut(double x, double y, std::string_view utf8);
  double TextWidth(std::string_view utf8) { return measure_.TextWidth(utf8); }
  // The height of a blank: the line height of the current font.
  double BlankHeight() const { return measure_.LineHeight(); }

  // Ends the page of a PDF canvas and starts the next; the PDF is complete once the canvas is destroyed.
  void NextPage();
  // The bitmap of an image canvas: 32-bit pixels (0xffRRGGBB, native byte order), Stride() bytes a row.
  const unsigned char* Pixels();
  int32_t Stride() const;
  // Writes the bitmap of an image canvas as a PNG; False on failure.
  bool WritePng(const std::string& fileName);

 private:
  TXpCanvas(cairo_surface_t* surface, int32_t width, int32_t height, int32_t dpi, double scale);
  void ApplyFont();

  cairo_surface_t* surface_;
  cairo_t* cairo_;
  int32_t width_, height_;
  TXpTextMeasure measure_;
  TXpRGB textColor_;
  TXpRGB penColor_;
  bool opaqueText_ = false;
  TXpRGB textBackground_{255, 255, 255};
  bool fontApplied_ = false;
};

}  // namespace wendrel::output
