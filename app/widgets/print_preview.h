#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include "app/widgets/control_frame.h"
#include "output/filter_print.h"

namespace wendrel::app {

// Shows the print filter's page bitmap in a scrollable window. The scroll bars are the filter's slide
// positions; resizing and mouse events go to the filter, and the window repaints when the filter asks.
// The filter must outlive the preview, and lays its pages out at the resolution of the preview's screen.
class TPrintPreview : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TPrintPreview(output::TXpFilterPrint& filter, QWidget* parent = nullptr);
  ~TPrintPreview() override;

  // The preview fills its parent's client area unless told otherwise, and follows the parent's resizes.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // The border and bevels around the page window, inside the scroll bars.
  TBevelEdges BevelEdges() const { return frame_.BevelEdges; }
  void SetBevelEdges(TBevelEdges edges);
  TBevelCut BevelInner() const { return frame_.BevelInner; }
  void SetBevelInner(TBevelCut cut);
  TBevelKind BevelKind() const { return frame_.BevelKind; }
  void SetBevelKind(TBevelKind kind);
  TBevelCut BevelOuter() const { return frame_.BevelOuter; }
  void SetBevelOuter(TBevelCut cut);
  int BevelWidth() const { return frame_.BevelWidth; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return frame_.BorderWidth; }
  void SetBorderWidth(int width);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Scroll bar ranges and values from the filter's limits and slide positions.
  void FollowFilter();
  // The screen's pixels per inch go to the filter for its next run.
  void PassScreenResolution();
  void WatchParent();
  void FollowParent();
  void ApplyFrame();

  output::TXpFilterPrint& filter_;
  bool following_ = false;
  TAlign align_ = TAlign::alClient;
  TControlFrame frame_;
  QPointer<QWidget> watchedParent_;
};

}  // namespace wendrel::app
