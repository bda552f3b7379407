#pragma once

#include <QFrame>

namespace wendrel::app {

// A panel whose border shows that work runs (a poll, a search). The border keeps its room whether it is
// drawn or not, so the widgets inside keep their size: a browser resized lays its page out and builds its
// frames again.
class BusyFrame : public QFrame {
 public:
  explicit BusyFrame(QWidget* parent = nullptr);

  void SetBusy(bool busy);
  bool busy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool busy_ = false;
};

}  // namespace wendrel::app
