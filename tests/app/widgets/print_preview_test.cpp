/*
 * These tests attach a TPrintPreview to a TXpFilterPrint holding one page of text and compare the
 * viewport's pixels with the matching window of the filter's page bitmap. Scroll positions pass
 * both ways: scroll bar values become the filter's slide positions, and a position the filter
 * lowers on resize shows up in the bar. Further tests cover forwarding of mouse events, page
 * layout at the preview's logical DPI, alignment inside a parent, and the room taken by the border
 * and bevels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "app/widgets/print_preview.h"
#include "output/printer_info.h"

namespace wendrel::app {
namespace {

// A filter on letter paper holding one page of text.
void FillPage(output::TXpFilterPrint& filter) {
  // ReadPaper returns a default-constructed TXpPaper.
  filter.ReadPaper = [] { return output::TXpPaper{}; };
  filter.ApplyStyleStart(nullptr);
  filter.ElementStart(nullptr, u"p");
  std::u16string text;
  // Each word is "word" plus a letter cycling from a to z, so i = 27 gives "wordb ".
  for (int i = 0; i < 600; ++i) text += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
  filter.Text(nullptr, text);
  filter.ElementEnd(nullptr, u"p");
  filter.ApplyStyleEnd(nullptr);
}

// The part of the page bitmap at (x, y) of size, as the preview should show it.
QImage BitmapWindow(output::TXpFilterPrint& filter, int x, int y, QSize size) {
  auto& bitmap = filter.PageBitmap();
  // This QImage uses the filter's pixel memory in place, with its stride. copy makes an
  // independent image that no longer depends on that memory.
  const QImage image(bitmap.Pixels(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
  return image.copy(x, y, size.width(), size.height());
}

TEST(PrintPreview, ShowsTheBitmapWindowAfterScrollingAndResizing) {
  output::TXpFilterPrint filter;
  FillPage(filter);
  TPrintPreview preview(filter);
  preview.resize(420, 320);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

  // The viewport excludes the scroll bars, so each bar's maximum is the bitmap size minus the
  // visible size.
  const QSize view = preview.viewport()->size();
  EXPECT_EQ(filter.ControlWidth(), view.width());
  EXPECT_EQ(preview.verticalScrollBar()->maximum(), filter.BitmapHeight() - view.height());
  EXPECT_EQ(preview.horizontalScrollBar()->maximum(), filter.BitmapWidth() - view.width());

  preview.verticalScrollBar()->setValue(150);
  preview.horizontalScrollBar()->setValue(60);
  EXPECT_EQ(filter.VSlidePosition(), 150);
  EXPECT_EQ(filter.HSlidePosition(), 60);
  QImage shown = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, BitmapWindow(filter, 60, 150, view));

  // A window taller than the rest of the page lowers the position to the new limit.
  filter.SetVSlidePosition(filter.VerticalLimit());
  preview.resize(500, 900);
  // Lets the resize be delivered before the positions are read.
  QApplication::processEvents();
  const QSize bigger = preview.viewport()->size();
  EXPECT_EQ(filter.VSlidePosition(), filter.BitmapHeight() - bigger.height());
  EXPECT_EQ(preview.verticalScrollBar()->value(), filter.VSlidePosition());
  shown = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, BitmapWindow(filter, filter.HSlidePosition(), filter.VSlidePosition(), bigger));
}

TEST(PrintPreview, ForwardsMouseEventsToTheFilter) {
  output::TXpFilterPrint filter;
  FillPage(filter);
  TPrintPreview preview(filter);
  preview.resize(300, 200);
  QPoint clicked(-1, -1), pressed(-1, -1);
  filter.OnClick = [&](int32_t x, int32_t y) { clicked = {x, y}; };
  filter.OnMouseDown = [&](int32_t x, int32_t y) { pressed = {x, y}; };
  QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_EQ(pressed, QPoint(30, 40));
  EXPECT_EQ(clicked, QPoint(30, 40));
}

TEST(PrintPreview, LaysPagesOutAtItsScreensResolution) {
  output::TXpFilterPrint filter;
  filter.SetScreenResolution(200, 150);  // a host's earlier value, which the preview replaces
  TPrintPreview preview(filter);
  FillPage(filter);
  // Without a printer the page is 8.5 x 11 inches at the screen's pixels per inch.
  EXPECT_EQ(filter.BitmapWidth(), preview.logicalDpiX() * 17 / 2);
  EXPECT_EQ(filter.BitmapHeight(), preview.logicalDpiY() * 11);
}

TEST(PrintPreview, AlignedToItsParentFollowsTheParentsResize) {
  output::TXpFilterPrint filter;
  QWidget parent;
  parent.resize(500, 400);
  TPrintPreview preview(filter, &parent);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // alClient is the starting alignment and fills the parent.
  EXPECT_EQ(preview.Align(), TAlign::alClient);
  EXPECT_EQ(preview.geometry(), QRect(0, 0, 500, 400));
  parent.resize(600, 300);
  EXPECT_EQ(preview.geometry(), QRect(0, 0, 600, 300));

  preview.SetAlign(TAlign::alNone);
  preview.setGeometry(10, 20, 100, 120);
  parent.resize(650, 300);
  EXPECT_EQ(preview.geometry(), QRect(10, 20, 100, 120));
  preview.SetAlign(TAlign::alBottom);
  // alBottom keeps the height of 120 and takes the full width. It sits at 300 − 120 = 180, and
  // after the parent grows to 700 × 500 it sits at 380.
  EXPECT_EQ(preview.geometry(), QRect(0, 180, 650, 120));
  parent.resize(700, 500);
  EXPECT_EQ(preview.geometry(), QRect(0, 380, 700, 120));
  preview.SetAlign(TAlign::alNone);
  preview.setGeometry(10, 20, 100, 120);
  preview.SetAlign(TAlign::alRight);
  // alRight keeps the width of 100, so x = 700 − 100 = 600, at the parent's full height.
  EXPECT_EQ(preview.geometry(), QRect(600, 0, 100, 500));
}

TEST(PrintPreview, BorderAndBevelsTakeRoomOutsideThePageWindow) {
  output::TXpFilterPrint filter;
  FillPage(filter);
  TPrintPreview preview(filter);
  preview.resize(300, 200);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  const QSize plain = preview.viewport()->size();

  // Bevels are drawn only for a bevel kind; the cuts alone take no room.
  preview.SetBevelWidth(2);
  EXPECT_EQ(preview.viewport()->size(), plain);
  preview.SetBevelKind(TBevelKind::bkFlat);
  preview.SetBevelEdges(beLeft | beTop);
  preview.SetBorderWidth(3);
  QApplication::processEvents();
  // Border 3 on every side; two rings of 2 on the left and top.
  EXPECT_EQ(preview.viewport()->geometry(), QRect(7, 7, plain.width() - 10, plain.height() - 10));
  EXPECT_EQ(filter.ControlWidth(), preview.viewport()->width());
  EXPECT_EQ(filter.ControlHeight(), preview.viewport()->height());

  const QImage shown = preview.grab().toImage();
  // The test takes the palette's Dark colour as what flat bevel rings are drawn in. Columns 0–2
  // are border, 3–4 the outer ring and 5–6 the inner ring.
  const QRgb dark = preview.palette().color(QPalette::Dark).rgb();
  EXPECT_EQ(shown.pixel(4, 100), dark) << "outer ring on the left";
  EXPECT_EQ(shown.pixel(6, 100), dark) << "inner ring on the left";
  EXPECT_EQ(shown.pixel(100, 3), dark) << "outer ring on the top";
  EXPECT_NE(shown.pixel(1, 100), dark) << "the border is no bevel";
  EXPECT_NE(shown.pixel(plain.width() - 2, 100), dark) << "no bevel on the right";

  preview.SetBevelInner(TBevelCut::bvNone);
  preview.SetBevelOuter(TBevelCut::bvSpace);
  // One ring of 2 remains, so the offset is 3 + 2 = 5 and the shrink is 5 + 3 = 8.
  EXPECT_EQ(preview.viewport()->geometry(), QRect(5, 5, plain.width() - 8, plain.height() - 8))
      << "a space ring takes room too";
}

}  // namespace
}  // namespace wendrel::app
