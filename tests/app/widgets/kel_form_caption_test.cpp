/*
 * These tests send synthetic mouse events to a control on a shown form and measure how far the
 * form moved. TKelFormCaption must move the form by the full drag only while active. With
 * HideWindowCaption set, it turns the frameless flag on and off with Active. Without a WinControl,
 * the form itself is the drag surface.
 */
#include "app/widgets/kel_form_caption.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace wendrel::app {
namespace {

// Maps the global point into target coordinates and delivers the event synchronously, so the
// form's position is already settled when sendEvent returns. The changing button is always Left,
// while buttons gives what is still held.
void Mouse(QWidget& target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  const QPointF local = target.mapFromGlobal(global);
  QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Drags from the middle of a control by (30, 20) and answers how far the window moved.
QPoint Drag(QWidget& form, QWidget& control) {
  const QPoint start = form.pos();
  const QPoint press = control.mapToGlobal(control.rect().center());
  Mouse(control, QEvent::MouseButtonPress, press, Qt::LeftButton);
  Mouse(control, QEvent::MouseMove, press + QPoint(30, 20), Qt::LeftButton);
  Mouse(control, QEvent::MouseButtonRelease, press + QPoint(30, 20), Qt::NoButton);
  return form.pos() - start;
}

TEST(KelFormCaption, DraggingTheCaptionControlMovesTheWindowWhileActive) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* header = new QWidget(&form);
  header->setFixedHeight(20);
  layout->addWidget(header);
  form.setGeometry(100, 100, 200, 100);
  form.show();

  TKelFormCaption caption(form);
  caption.SetWinControl(header);
  caption.SetHideWindowCaption(true);
  // Before SetActive(true) the same drag must leave the form in place.
  EXPECT_EQ(Drag(form, *header), QPoint(0, 0));
  caption.SetActive(true);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(Drag(form, *header), QPoint(30, 20));
  caption.SetActive(false);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(Drag(form, *header), QPoint(0, 0));
}

TEST(KelFormCaption, WithoutWinControlTheWholeWindowDrags) {
  QWidget form;
  form.setGeometry(100, 100, 200, 100);
  form.show();
  TKelFormCaption caption(form);
  caption.SetActive(true);
  EXPECT_EQ(Drag(form, form), QPoint(30, 20));
}

}  // namespace
}  // namespace wendrel::app
