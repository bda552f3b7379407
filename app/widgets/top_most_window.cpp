#include "app/widgets/top_most_window.h"

#include <QWidget>

namespace wendrel::app {

void TTopMostWindow::SetAlwaysOnTop(bool value) {
  if (value == alwaysOnTop_) return;
  if (OnBeforeChange) OnBeforeChange();
  alwaysOnTop_ = value;
  // Changing a window flag hides a shown window; show it again in the same place.
  const bool visible = form_.isVisible();
  form_.setWindowFlag(Qt::WindowStaysOnTopHint, value);
  if (visible) form_.show();
  if (OnAfterChange) OnAfterChange();
}

}  // namespace wendrel::app
