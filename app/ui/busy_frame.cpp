#include "app/ui/busy_frame.h"

#include <QRegion>

namespace wendrel::app {

namespace {

constexpr int kBorderWidth = 2;

}  // namespace

BusyFrame::BusyFrame(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(kBorderWidth);
}

void BusyFrame::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // Only the border changes; the widgets inside are not painted again.
  update(QRegion(rect()).subtracted(contentsRect()));
}

void BusyFrame::paintEvent(QPaintEvent* event) {
  // Idle, the border's room shows the window behind it.
  if (busy_) QFrame::paintEvent(event);
}

}  // namespace wendrel::app
