#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace wendrel::app {

// Lets a control act as the title bar of its window: pressing and dragging it moves the window.
class TKelFormCaption : public QObject {
  Q_OBJECT
 public:
  // The window is the top-level widget of owner.
  explicit TKelFormCaption(QWidget& owner);
  ~TKelFormCaption() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  bool HideWindowCaption() const { return hideWindowCaption_; }
  void SetHideWindowCaption(bool hide);
  // The control that serves as the caption; the window itself when none is set.
  QWidget* WinControl() const { return winControl_; }
  void SetWinControl(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Hook();
  void Unhook();
  void ApplyCaptionStyle();

  QPointer<QWidget> form_;
  QPointer<QWidget> winControl_;
  QPointer<QWidget> hooked_;
  bool active_ = false;
  bool hideWindowCaption_ = false;
  // A manual move: where the press was, relative to the window's corner.
  bool manualMove_ = false;
  QPoint pressOffset_;
};

}  // namespace wendrel::app
