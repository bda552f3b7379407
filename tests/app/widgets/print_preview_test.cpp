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
  filter.ReadPaper = [] { return output::TXpPaper{}; };
  filter.ApplyStyleStart(nullptr);
  filter.ElementStart(nullptr, u"p");
  std::u16string text;
  for (int i = 0; i < 600; ++i) text += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
  filter.Text(nullptr, text);
  filter.ElementEnd(nullptr, u"p");
  filter.ApplyStyleEnd(nullptr);
}

// The part of the page bitmap at (x, y) of size, as the preview should show it.
QImage BitmapWindow(output::TXpFilterPrint& filter, int x, int y, QSize size) {
  auto& bitmap = filter.PageBitmap();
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

}  // namespace
}  // namespace wendrel::app
