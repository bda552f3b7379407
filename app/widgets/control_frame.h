#pragma once

#include <QMargins>
#include <QRect>

class QPainter;
class QPalette;

namespace wendrel::app {

// Where a control places itself in its parent: not at all, along one side at its own thickness, or over
// the whole of the parent's client area.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The cut of one bevel ring; bvSpace takes the room of a bevel and draws nothing.
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
// How the bevels are drawn; bkNone draws none and takes no room, whatever the cuts.
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
// The sides that carry a bevel, combined as a set.
enum TBevelEdge : unsigned { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdges = unsigned;
inline constexpr TBevelEdges kAllBevelEdges = beLeft | beTop | beRight | beBottom;

// A control's frame outside its client area: a border of BorderWidth on every side, and inside it an outer
// and an inner bevel ring of BevelWidth each on the sides in BevelEdges.
struct TControlFrame {
  TBevelEdges BevelEdges = kAllBevelEdges;
  TBevelCut BevelInner = TBevelCut::bvRaised;
  TBevelKind BevelKind = TBevelKind::bkNone;
  TBevelCut BevelOuter = TBevelCut::bvLowered;
  int BevelWidth = 1;
  int BorderWidth = 0;

  // The room the frame takes from each side of the control.
  QMargins Insets() const;
  // Draws the bevels inside the border of the framed rectangle; the border shows the background.
  void Paint(QPainter& painter, const QRect& control, const QPalette& palette) const;
};

// The rectangle a control aligned so takes in a parent client area; alNone keeps the control's own.
QRect AlignedGeometry(TAlign align, const QRect& parentArea, const QRect& own);

}  // namespace wendrel::app
