#pragma once

#include <functional>

class QWidget;

namespace wendrel::app {

// Keeps a window above all other windows while AlwaysOnTop is set.
class TTopMostWindow {
 public:
  explicit TTopMostWindow(QWidget& form) : form_(form) {}

  bool AlwaysOnTop() const { return alwaysOnTop_; }
  // A change fires OnBeforeChange, applies the new value, then fires OnAfterChange; setting the
  // current value does nothing.
  void SetAlwaysOnTop(bool value);

  std::function<void()> OnBeforeChange;
  std::function<void()> OnAfterChange;

 private:
  QWidget& form_;
  bool alwaysOnTop_ = false;
};

}  // namespace wendrel::app
