/*
 * Wraps a cairo context over either an RGB bitmap or a PDF surface so the print filter can fill
 * rectangles, draw lines and draw text in device pixels. ForImage and ForPdf make the surface and
 * pass it to the private constructor, which takes ownership of it, scales the context and turns
 * off metric hinting; the destructor finishes the surface and releases it. Fonts are chosen
 * through measure_, and ApplyFont hands its face and size to cairo through a cache kept for the
 * whole process. Pen and text colours are stored and set as the cairo source before each stroke or
 * text run, because FillRect changes the source too.
 */
#include "output/canvas_detail.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace wendrel::output {
namespace {

// Cairo takes components from 0 to 1, so 128 becomes about 0.502.
void SetSource(cairo_t* cr, TXpRGB color) {
  cairo_set_source_rgb(cr, color.R / 255.0, color.G / 255.0, color.B / 255.0);
}

// One drawing face per measured face for the life of the process, like the faces themselves.
cairo_font_face_t* DrawingFace(FT_Face face) {
  static std::mutex lock;
  // The map is never deleted, so every drawing face stays alive for the whole process; the mutex
  // serialises calls from different canvases.
  static auto* faces = new std::unordered_map<FT_Face, cairo_font_face_t*>;
  std::lock_guard guard(lock);
  // operator[] inserts a null entry for a face not seen before, and only then is a cairo face
  // created, so each FT_Face gets exactly one drawing face.
  auto& drawing = (*faces)[face];
  if (!drawing) drawing = cairo_ft_font_face_create_for_ft_face(face, 0);
  return drawing;
}

}  // namespace

// The canvas owns the surface from here: if the context fails, both are destroyed before the
// throw, so a caller must not destroy the surface again.
TXpCanvas::TXpCanvas(cairo_surface_t* surface, int32_t width, int32_t height, int32_t dpi, double scale)
    : surface_(surface), cairo_(cairo_create(surface)), width_(width), height_(height), measure_(dpi) {
  if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
    throw std::runtime_error("The drawing surface cannot be made.");
  }
  // The scale is 1 for a bitmap; for a PDF it is 72/dpi, so at 300 dpi one pixel becomes 0.24
  // points.
  cairo_scale(cairo_, scale, scale);
  // Unhinted metrics keep drawn advances equal to the measured ones.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cairo_, options);
  cairo_font_options_destroy(options);
  SetPen({0, 0, 0}, 1);
}

std::unique_ptr<TXpCanvas> TXpCanvas::ForImage(int32_t width, int32_t height, int32_t dpi) {
  // A size of zero or less becomes 1 so that surface creation can succeed, but width_ and height_
  // keep the values the caller passed.
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width > 0 ? width : 1, height > 0 ? height : 1);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error("The page bitmap cannot be made.");
  }
  std::unique_ptr<TXpCanvas> canvas(new TXpCanvas(surface, width, height, dpi, 1.0));
  canvas->FillRect({0, 0, double(width), double(height)}, {255, 255, 255});
  return canvas;
}

std::unique_ptr<TXpCanvas> TXpCanvas::ForPdf(const std::string& fileName, int32_t width, int32_t height, int32_t dpi) {
  // PDF pages are measured in points; the canvas keeps device pixels by scaling.
  const double scale = 72.0 / (dpi > 0 ? dpi : 96);
  auto* surface = cairo_pdf_surface_create(fileName.c_str(), width * scale, height * scale);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error("The PDF file " + fileName + " cannot be made.");
  }
  return std::unique_ptr<TXpCanvas>(new TXpCanvas(surface, width, height, dpi, scale));
}

TXpCanvas::~TXpCanvas() {
  // The context is released first; finishing the surface then completes the output before the last
  // reference to the surface is dropped.
  cairo_destroy(cairo_);
  cairo_surface_finish(surface_);
  cairo_surface_destroy(surface_);
}

void TXpCanvas::FillRect(const TXpRect& rect, TXpRGB color) {
  SetSource(cairo_, color);
  cairo_rectangle(cairo_, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
  cairo_fill(cairo_);
}

void TXpCanvas::SetPen(TXpRGB color, double width) {
  penColor_ = color;
  // A width of 0.3 is drawn as 1.
  cairo_set_line_width(cairo_, width < 1 ? 1 : width);
}

void TXpCanvas::Line(double x1, double y1, double x2, double y2) {
  SetSource(cairo_, penColor_);
  cairo_move_to(cairo_, x1, y1);
  cairo_line_to(cairo_, x2, y2);
  cairo_stroke(cairo_);
}

void TXpCanvas::Clip(const TXpRect& rect) {
  // cairo_clip intersects with the current clip, so without the reset each new Clip would narrow
  // the previous one instead of replacing it.
  cairo_reset_clip(cairo_);
  cairo_rectangle(cairo_, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
  cairo_clip(cairo_);
}

void TXpCanvas::ClearClip() { cairo_reset_clip(cairo_); }

void TXpCanvas::SetFont(const TXpFontSpec& font, TXpRGB color) {
  // The font is applied to cairo when the spec changes, and also on the first call even if the
  // spec equals the measure's current font.
  if (!(font == measure_.Font()) || !fontApplied_) {
    measure_.SetFont(font);
    ApplyFont();
  }
  textColor_ = color;
}

void TXpCanvas::ApplyFont() {
  cairo_set_font_face(cairo_, DrawingFace(measure_.Face()));
  cairo_set_font_size(cairo_, measure_.PixelsPerEm());
  fontApplied_ = true;
}

void TXpCanvas::SetTextBackground(bool opaque, TXpRGB color) {
  opaqueText_ = opaque;
  textBackground_ = color;
}

void TXpCanvas::TextOut(double x, double y, std::string_view utf8) {
  // Text drawn before any SetFont uses the measure's current font.
  if (!fontApplied_) ApplyFont();
  // Malformed text would leave the drawing context in an error state for good.
  const std::string text = ValidUtf8(utf8);
  // The background box is the measured width by the line height, starting at the top-left corner.
  if (opaqueText_) FillRect({x, y, x + TextWidth(text), y + BlankHeight()}, textBackground_);
  SetSource(cairo_, textColor_);
  // Cairo positions text by its baseline, so adding the ascent turns the top-left y into a
  // baseline y.
  cairo_move_to(cairo_, x, y + measure_.Ascent());
  cairo_show_text(cairo_, text.c_str());
}

void TXpCanvas::NextPage() { cairo_show_page(cairo_); }

const unsigned char* TXpCanvas::Pixels() {
  // Drawing is flushed to memory so the returned bytes include every call made so far.
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

int32_t TXpCanvas::Stride() const { return cairo_image_surface_get_stride(surface_); }

bool TXpCanvas::WritePng(const std::string& fileName) {
  return cairo_surface_write_to_png(surface_, fileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace wendrel::output
