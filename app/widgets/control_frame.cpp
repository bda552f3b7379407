#include "app/widgets/control_frame.h"

#include <QPainter>
#include <QPalette>

namespace wendrel::app {

namespace {

int RingWidth(TBevelCut cut, int width) { return cut == TBevelCut::bvNone ? 0 : width; }

// One bevel ring of the given width just inside outer, on the frame's sides. A lowered ring is dark at the
// top and left and light at the bottom and right, a raised one the other way round; a flat one is one
// colour all round.
void PaintRing(QPainter& painter, const QRect& outer, TBevelEdges edges, int width, TBevelCut cut, bool flat,
               const QPalette& palette) {
  if (cut != TBevelCut::bvLowered && cut != TBevelCut::bvRaised) return;
  const QColor dark = palette.color(QPalette::Dark), light = palette.color(QPalette::Light);
  const QColor topLeft = flat ? dark : cut == TBevelCut::bvLowered ? dark : light;
  const QColor bottomRight = flat ? dark : cut == TBevelCut::bvLowered ? light : dark;
  if (edges & beTop) painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), topLeft);
  if (edges & beLeft) painter.fillRect(QRect(outer.left(), outer.top(), width, outer.height()), topLeft);
  if (edges & beBottom)
    painter.fillRect(QRect(outer.left(), outer.bottom() + 1 - width, outer.width(), width), bottomRight);
  if (edges & beRight)
    painter.fillRect(QRect(outer.right() + 1 - width, outer.top(), width, outer.height()), bottomRight);
}

// The rectangle left inside a ring drawn on the given sides.
QRect Inside(const QRect& outer, TBevelEdges edges, int width) {
  return outer.adjusted(edges & beLeft ? width : 0, edges & beTop ? width : 0, edges & beRight ? -width : 0,
                        edges & beBottom ? -width : 0);
}

}  // namespace

QMargins TControlFrame::Insets() const {
  const int bevel =
      BevelKind == TBevelKind::bkNone ? 0 : RingWidth(BevelOuter, BevelWidth) + RingWidth(BevelInner, BevelWidth);
  return {BorderWidth + (BevelEdges & beLeft ? bevel : 0), BorderWidth + (BevelEdges & beTop ? bevel : 0),
          BorderWidth + (BevelEdges & beRight ? bevel : 0), BorderWidth + (BevelEdges & beBottom ? bevel : 0)};
}

void TControlFrame::Paint(QPainter& painter, const QRect& control, const QPalette& palette) const {
  if (BevelKind == TBevelKind::bkNone) return;
  const bool flat = BevelKind == TBevelKind::bkFlat;
  QRect ring = control.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
  PaintRing(painter, ring, BevelEdges, BevelWidth, BevelOuter, flat, palette);
  ring = Inside(ring, BevelEdges, RingWidth(BevelOuter, BevelWidth));
  PaintRing(painter, ring, BevelEdges, BevelWidth, BevelInner, flat, palette);
}

QRect AlignedGeometry(TAlign align, const QRect& parentArea, const QRect& own) {
  switch (align) {
    case TAlign::alTop: return {parentArea.left(), parentArea.top(), parentArea.width(), own.height()};
    case TAlign::alBottom:
      return {parentArea.left(), parentArea.bottom() + 1 - own.height(), parentArea.width(), own.height()};
    case TAlign::alLeft: return {parentArea.left(), parentArea.top(), own.width(), parentArea.height()};
    case TAlign::alRight:
      return {parentArea.right() + 1 - own.width(), parentArea.top(), own.width(), parentArea.height()};
    case TAlign::alClient: return parentArea;
    case TAlign::alNone: break;
  }
  return own;
}

}  // namespace wendrel::app
