/*
 * These tests drive a TGsScroller row of coloured items by calling Tick directly and by sending
 * synthetic mouse events. Each result is read by grabbing the widget and taking the single pixel
 * row through its middle. Because each item's text is drawn in its own background colour, a
 * shifted row can be compared column by column with an earlier grab. Parameterised suites cross
 * every speed with both directions, and drag distances with both running directions. Plain tests
 * cover item widths, link clicks through OnHyperlinkClick, and the conditions under which Ticking
 * is true.
 */
#include "app/widgets/gs_scroller.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

// kMiddle, 10 for a height of 20, is the only pixel row any picture comparison samples, so it must
// fall inside the items.
constexpr int kHeight = 20;
constexpr int kMiddle = kHeight / 2;

// Items in distinct colours: text drawn in the background's colour, so every column of an item has
// the item's colour and a shifted picture can be compared column by column.
const QColor kColours[] = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200), QColor(200, 200, 30),
                           QColor(30, 200, 200)};

// The font colour equals the background, so the glyphs vanish and each item paints as one solid
// block. The 12-point font and margin of 8 fix the widths that later tests measure. The default
// empty link gives an item with no hyperlink.
void AddBlock(TGsScroller& scroller, const std::string& text, const QColor& colour, const std::string& link = {}) {
  TScrollerItem& item = scroller.Items().Add();
  item.SetFont(QFont(QStringLiteral("Liberation Sans"), 12));
  item.SetBackground(colour);
  item.SetFontColor(colour);
  item.SetMargin(8);
  item.SetText1(text);
  item.SetHyperlink(link);
}

// A shown, borderless scroller of the given width holding five coloured items; not yet running.
struct ScrollerFixture {
  // Item i holds i + 2 letters M (2 to 6) and a link ending in i, so a hit can be traced back to
  // its item.
  explicit ScrollerFixture(int width = 300) {
    scroller.SetBorderStyle(TBorderStyle::bsNone);
    scroller.resize(width, kHeight);
    for (int i = 0; i < 5; ++i)
      AddBlock(scroller, std::string(static_cast<std::size_t>(i + 2), 'M'), kColours[i],
               "http://example.org/" + std::to_string(i));
    scroller.show();
  }
  // Returns the colour of every column of row kMiddle, from left to right. Two equal results mean
  // nothing visibly moved between the grabs.
  std::vector<QRgb> Row() {
    QImage image = scroller.grab().toImage();
    std::vector<QRgb> row;
    for (int x = 0; x < image.width(); ++x) row.push_back(image.pixel(x, kMiddle));
    return row;
  }
  TGsScroller scroller;
};

// ---- ticks over every speed and direction

struct TickCase {
  TScrollSpeed speed;
  TScrollDirection direction;
};

// gtest uses this overload to print a failing parameter. Speeds are shown from 1, as the enum
// value plus one.
void PrintTo(const TickCase& c, std::ostream* out) {
  *out << "speed " << static_cast<int>(c.speed) + 1
       << (c.direction == TScrollDirection::sdRightLeft ? " leftward" : " rightward");
}

// Gives names such as speed3_RightLeft. gtest needs these to be unique, and the ten speed and
// direction pairs give ten distinct names.
std::string CaseName(const ::testing::TestParamInfo<TickCase>& info) {
  return "speed" + std::to_string(static_cast<int>(info.param.speed) + 1) +
         (info.param.direction == TScrollDirection::sdRightLeft ? "_RightLeft" : "_LeftRight");
}

class ScrollerTicks : public ::testing::TestWithParam<TickCase> {};

// Three ticks must move the picture by exactly three steps of the speed's pace. With a step of 2,
// for example, the shift is 6: leftward, after[x] must equal before[x + 6]; rightward, after[x +
// 6] must equal before[x]. The last shift columns on the side where new content enters are not
// compared.
TEST_P(ScrollerTicks, KTicksMoveTheRowByKSteps) {
  const TickCase c = GetParam();
  ScrollerFixture fixture;
  fixture.scroller.SetScrollSpeed(c.speed);
  fixture.scroller.SetDirection(c.direction);
  // The interval and the step come from the same PaceOf entry, so a speed sets both how often and
  // how far the row moves.
  EXPECT_EQ(fixture.scroller.TimerInterval(), PaceOf(c.speed).intervalMs);
  std::vector<QRgb> before = fixture.Row();
  constexpr int kTicks = 3;
  // Tick is called by hand, so the result does not depend on timer timing.
  for (int i = 0; i < kTicks; ++i) fixture.scroller.Tick();
  std::vector<QRgb> after = fixture.Row();
  const int shift = kTicks * PaceOf(c.speed).step;
  // Without this, a row that never moved would pass whenever its picture happened to repeat with a
  // period equal to the shift.
  ASSERT_NE(before, after);
  const int width = static_cast<int>(before.size());
  for (int x = 0; x + shift < width; ++x) {
    bool leftward = c.direction == TScrollDirection::sdRightLeft;
    QRgb expected = leftward ? before[static_cast<std::size_t>(x + shift)] : before[static_cast<std::size_t>(x)];
    QRgb actual = leftward ? after[static_cast<std::size_t>(x)] : after[static_cast<std::size_t>(x + shift)];
    ASSERT_EQ(actual, expected) << "column " << x << " shifted by " << shift;
  }
}

// Five speeds times two directions make ten instances. The cast assumes the TScrollSpeed values
// run from 0 to 4.
INSTANTIATE_TEST_SUITE_P(SpeedByDirection, ScrollerTicks, ::testing::ValuesIn([] {
                           std::vector<TickCase> cases;
                           for (int speed = 0; speed < 5; ++speed)
                             for (auto direction : {TScrollDirection::sdRightLeft, TScrollDirection::sdLeftRight})
                               cases.push_back({static_cast<TScrollSpeed>(speed), direction});
                           return cases;
                         }()),
                         CaseName);

// ---- the row and its items

TEST(Scroller, AShortRowRepeatsToFillTheView) {
  // Two short items must be drawn repeatedly across the 300-pixel view. Every column then equals
  // the column total pixels to its right, where total is the sum of the two item widths.
  TGsScroller scroller;
  scroller.SetBorderStyle(TBorderStyle::bsNone);
  scroller.resize(300, kHeight);
  AddBlock(scroller, "ab", kColours[0]);
  AddBlock(scroller, "cd", kColours[1]);
  scroller.show();
  int total = scroller.Items().Items(0).Width() + scroller.Items().Items(1).Width();
  // Requiring two full repeats inside the view keeps the periodic check from comparing only a
  // sliver.
  ASSERT_LT(2 * total, 300);
  QImage image = scroller.grab().toImage();
  for (int x = 0; x + total < 300; ++x)
    ASSERT_EQ(image.pixel(x, kMiddle), image.pixel(x + total, kMiddle)) << "column " << x;
  EXPECT_EQ(QColor(image.pixel(299, kMiddle)).isValid(), true);
  EXPECT_NE(image.pixel(299, kMiddle), QColor(Qt::black).rgb()) << "the end of the view is covered";
}

// A fresh item has a margin of 4 and is that wide. SetMargin(20) is clamped to 8, and a margin of
// 0 still leaves a width of 1.
TEST(Scroller, MarginsAndMeasuredWidths) {
  TGsScroller scroller;
  TScrollerItem& item = scroller.Items().Add();
  EXPECT_EQ(item.Margin(), 4);
  EXPECT_EQ(item.Width(), 4) << "an empty item is its margin wide";
  item.SetMargin(20);
  EXPECT_EQ(item.Margin(), 8);
  item.SetMargin(0);
  EXPECT_EQ(item.Width(), 1) << "an empty item with no margin";
  item.SetFont(QFont(QStringLiteral("Liberation Sans"), 12));
  item.SetMargin(8);
  item.SetText1("Headline");
  int one = item.Width();
  // Text width is the font's advance plus a margin on each side: the advance of "Headline" plus 2
  // × 8.
  EXPECT_EQ(one, QFontMetrics(item.Font()).horizontalAdvance(QStringLiteral("Headline")) + 16);
  item.SetText2("A longer second line");
  EXPECT_GT(item.Width(), one) << "the wider line sets the width";
  // A headline of 2^20 characters must stop at kMaxScrollerItemWidth instead of its measured
  // width.
  item.SetText1(std::string(1 << 20, 'W'));
  EXPECT_EQ(item.Width(), kMaxScrollerItemWidth) << "a 1-MB headline";
  QPixmap picture(37, kHeight);
  picture.fill(Qt::red);
  // A bitmap replaces the text image, and the item then takes the bitmap's own width of 37 with no
  // margin added.
  item.SetBitmap(picture);
  EXPECT_FALSE(item.UseTextImage());
  EXPECT_EQ(item.Width(), 37);
}

// ---- dragging

struct DragCase {
  TScrollDirection running;
  int moved;  // negative: to the left
  // The direction and speed the scroller must hold after the release.
  TScrollDirection direction;
  TScrollSpeed speed;
};

void PrintTo(const DragCase& c, std::ostream* out) {
  *out << (c.running == TScrollDirection::sdRightLeft ? "running left, " : "running right, ") << "moved " << c.moved;
}

std::string DragName(const ::testing::TestParamInfo<DragCase>& info) {
  return std::string(info.param.running == TScrollDirection::sdRightLeft ? "RunningLeft" : "RunningRight") +
         (info.param.moved < 0 ? "_DraggedLeft" : "_DraggedRight") + std::to_string(std::abs(info.param.moved));
}

class ScrollerDrag : public ::testing::TestWithParam<DragCase> {};

// While the button is held the row stands still and follows the pointer pixel for pixel. On
// release, the sign of the drag sets the direction, its length sets the speed, and the row runs
// again.
TEST_P(ScrollerDrag, ReleaseAimsAndSpeedsTheRow) {
  const DragCase c = GetParam();
  ScrollerFixture fixture(500);
  TGsScroller& scroller = fixture.scroller;
  scroller.SetDirection(c.running);
  scroller.SetOptions(opActiveMouse);  // no focus rectangle, so that the pictures compare
  scroller.SetActive(true);
  // The press starts away from the edge the drag heads for, 400 for leftward and 50 for rightward,
  // so moves of up to 201 stay inside the 500-pixel view.
  const int startX = c.moved < 0 ? 400 : 50;
  std::vector<QRgb> before = fixture.Row();

  QTest::mousePress(&scroller, Qt::LeftButton, {}, QPoint(startX, kMiddle));
  EXPECT_FALSE(scroller.Ticking()) << "the held row stands still";
  QTest::mouseMove(&scroller, QPoint(startX + c.moved / 2, kMiddle));
  QTest::mouseMove(&scroller, QPoint(startX + c.moved, kMiddle));
  std::vector<QRgb> dragged = fixture.Row();
  // The range keeps both x and x + moved within 0 to 499. For moved = -50, x runs from 50 to 499
  // and dragged[x - 50] is compared with before[x].
  for (int x = std::max(0, -c.moved); x < 500 && x + c.moved < 500; ++x)
    ASSERT_EQ(dragged[static_cast<std::size_t>(x + c.moved)], before[static_cast<std::size_t>(x)])
        << "the row follows the pointer; column " << x;
  QTest::mouseRelease(&scroller, Qt::LeftButton, {}, QPoint(startX + c.moved, kMiddle));

  EXPECT_EQ(scroller.Direction(), c.direction);
  EXPECT_EQ(scroller.ScrollSpeed(), c.speed);
  EXPECT_TRUE(scroller.Ticking()) << "releasing runs the row again";
}

using enum TScrollSpeed;
constexpr auto kLeft = TScrollDirection::sdRightLeft;
constexpr auto kRight = TScrollDirection::sdLeftRight;
// Dragging 50 gives speed1 and 60 gives speed2. A drag of 201 gives speed5 when it follows the
// running direction but only speed3 when it reverses it. The sign alone picks the new direction.
INSTANTIATE_TEST_SUITE_P(
    Distances, ScrollerDrag,
    ::testing::Values(DragCase{kLeft, -50, kLeft, speed1_VerySlow}, DragCase{kLeft, -60, kLeft, speed2_Slow},
                      DragCase{kLeft, -201, kLeft, speed5_VeryFast}, DragCase{kLeft, 50, kRight, speed1_VerySlow},
                      DragCase{kLeft, 60, kRight, speed2_Slow}, DragCase{kLeft, 201, kRight, speed3_Normal},
                      DragCase{kRight, 50, kRight, speed1_VerySlow}, DragCase{kRight, 60, kRight, speed2_Slow},
                      DragCase{kRight, 201, kRight, speed5_VeryFast}, DragCase{kRight, -60, kLeft, speed2_Slow},
                      DragCase{kRight, -201, kLeft, speed3_Normal}),
    DragName);

// ---- clicks and links

void Click(TGsScroller& scroller, int x) {
  // Press and release at the same point, with no move between them, so no drag distance is
  // produced.
  QTest::mousePress(&scroller, Qt::LeftButton, {}, QPoint(x, kMiddle));
  QTest::mouseRelease(&scroller, Qt::LeftButton, {}, QPoint(x, kMiddle));
}

// Each link is tried on a fresh scroller with opExecuteHyperlinks set, and the script creates
// marker only if it is launched. Only the web link reaches the handler, trimmed of its spaces with
// its case kept, and with execute set to true. No link may create the marker, and the row must
// keep ticking after each click.
TEST(ScrollerClick, OnlyWebLinksReachTheHandlerAndNothingRuns) {
  testsupport::TempFolder folder;
  std::filesystem::path marker = folder / "marker";
  std::filesystem::path script = folder / "run.sh";
  folder.Write("run.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  // Making the script executable means a launch would really leave the marker, so its absence
  // shows the script was not run.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  struct Case {
    std::string link;
    std::string handed;  // empty: the handler is not called
  } cases[] = {
      {"EXEC:" + script.string(), ""},
      {"exec:" + script.string(), ""},
      {"javascript:alert(1)", ""},
      {"file://" + script.string(), ""},
      {" HTTPS://example.org/a ", "HTTPS://example.org/a"},
  };
  for (const Case& c : cases) {
    TGsScroller scroller;
    scroller.resize(300, kHeight);
    scroller.SetOptions(opActiveMouse | opExecuteHyperlinks);
    AddBlock(scroller, "Run me", kColours[0], c.link);
    std::string handed;
    scroller.OnHyperlinkClick = [&](TGsScroller&, std::string& link, bool& execute) {
      handed = link;
      EXPECT_TRUE(execute);
    };
    scroller.SetActive(true);
    scroller.show();
    Click(scroller, 20);
    QTest::qWait(100);  // room for a program to start, were one started
    EXPECT_EQ(handed, c.handed) << c.link;
    EXPECT_FALSE(std::filesystem::exists(marker)) << c.link;
    EXPECT_TRUE(scroller.Ticking()) << "the click lets the row run on; " << c.link;
  }
}

// The handler hides the parent window during the click. The release must then leave the timer off,
// and showing the window again must restart it. The link also arrives trimmed of its spaces.
TEST(ScrollerClick, AHeadlineClickThatHidesTheWindowLeavesTheTimerOff) {
  QWidget window;
  TGsScroller scroller(&window);
  scroller.resize(300, kHeight);
  scroller.SetOptions(opActiveMouse | opExecuteHyperlinks);
  AddBlock(scroller, "Headline", kColours[0], "  http://example.org/a ");
  std::string handed;
  scroller.OnHyperlinkClick = [&](TGsScroller&, std::string& link, bool&) {
    handed = link;
    window.hide();
  };
  scroller.SetActive(true);
  window.show();
  ASSERT_TRUE(scroller.Ticking());
  Click(scroller, 20);
  EXPECT_EQ(handed, "http://example.org/a");
  EXPECT_FALSE(scroller.Ticking());
  window.show();
  EXPECT_TRUE(scroller.Ticking());
}

// The handler replaces the link with a blank string. After this the scroller is inactive and not
// ticking. It also no longer holds the pointer, so a later move without a press leaves the picture
// unchanged.
TEST(ScrollerClick, AHandlerThatTakesTheLinkLeavesTheRowStoppedAndLetGo) {
  ScrollerFixture fixture;
  TGsScroller& scroller = fixture.scroller;
  scroller.SetOptions(opActiveMouse | opExecuteHyperlinks);
  scroller.OnHyperlinkClick = [](TGsScroller&, std::string& link, bool&) { link = " "; };
  scroller.SetActive(true);
  Click(scroller, 20);
  EXPECT_FALSE(scroller.Active());
  EXPECT_FALSE(scroller.Ticking());
  std::vector<QRgb> before = fixture.Row();
  QTest::mouseMove(&scroller, QPoint(150, kMiddle));
  EXPECT_EQ(fixture.Row(), before) << "a pointer that no longer holds the row does not move it";
}

// Two hundred ticks move the view deep into the five-item row, and the grab paints at that offset.
// The items are then replaced by a single one inside BeginUpdate and EndUpdate. A click at 250
// must resolve to that remaining item and hand over its link.
TEST(ScrollerClick, AClickAfterTheItemsShrankHitsAnItemThatExists) {
  ScrollerFixture fixture;
  TGsScroller& scroller = fixture.scroller;
  scroller.SetOptions(opExecuteHyperlinks);
  for (int i = 0; i < 200; ++i) scroller.Tick();
  fixture.Row();  // the first item in view is now one of the last
  scroller.Items().BeginUpdate();
  scroller.Items().Clear();
  AddBlock(scroller, "MM", kColours[0], "http://example.org/0");
  scroller.Items().EndUpdate();
  std::string handed;
  scroller.OnHyperlinkClick = [&](TGsScroller&, std::string& link, bool&) { handed = link; };
  Click(scroller, 250);
  EXPECT_EQ(handed, "http://example.org/0");
}

// With UseTextImage off and no bitmap, every item has zero width, so the whole row has no width
// and a click at 100 must not fire the handler.
TEST(ScrollerClick, ItemsWithoutWidthAreNeverHit) {
  TGsScroller scroller;
  scroller.resize(300, kHeight);
  scroller.SetOptions(opActiveMouse | opExecuteHyperlinks);
  for (int i = 0; i < 3; ++i) {
    TScrollerItem& item = scroller.Items().Add();
    item.SetUseTextImage(false);  // and no bitmap: no width
    item.SetHyperlink("http://example.org/");
  }
  bool fired = false;
  scroller.OnHyperlinkClick = [&](TGsScroller&, std::string&, bool&) { fired = true; };
  scroller.SetActive(true);
  scroller.show();
  scroller.grab();
  Click(scroller, 100);
  EXPECT_FALSE(fired);
}

// ---- the timer

TEST(ScrollerTimer, RunsOnlyWhileActiveVisibleAndHoldingItems) {
  TGsScroller scroller;
  scroller.resize(300, kHeight);
  scroller.SetActive(true);
  scroller.show();
  EXPECT_FALSE(scroller.Ticking()) << "no items";
  AddBlock(scroller, "One", kColours[0]);
  EXPECT_TRUE(scroller.Ticking());
  scroller.hide();
  EXPECT_FALSE(scroller.Ticking()) << "hidden";
  scroller.show();
  EXPECT_TRUE(scroller.Ticking());
  scroller.SetActive(false);
  EXPECT_FALSE(scroller.Ticking()) << "inactive";
  scroller.SetActive(true);
  QTest::mousePress(&scroller, Qt::LeftButton, {}, QPoint(10, kMiddle));
  EXPECT_FALSE(scroller.Ticking()) << "grabbed";
  QTest::mouseRelease(&scroller, Qt::LeftButton, {}, QPoint(10, kMiddle));
  EXPECT_TRUE(scroller.Ticking());
  scroller.Items().Clear();
  EXPECT_FALSE(scroller.Ticking()) << "items cleared";
}

}  // namespace
}  // namespace wendrel::app
