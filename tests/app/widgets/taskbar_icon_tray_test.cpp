#include "app/widgets/taskbar_icon.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

// Runs on an X display with a notification area (see with_tray.sh); clicks go through xdotool, so they
// reach the icon the way a user's clicks do.

namespace wendrel::app {
namespace {

using Events = std::vector<std::string>;

// Lets the event loop run until the condition holds or thirty seconds have passed.
bool WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // Generous: under the sanitizers and a full parallel run the tray and the X server answer slowly.
    if (clock.elapsed() > 30000) return false;
    QTest::qWait(20);
  }
  return true;
}

void Pointer(const QStringList& arguments) {
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

void ClickAt(QPoint at, int button) {
  Pointer({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
           QString::number(button)});
}

class RealTray : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "no notification area";
    QPixmap picture(22, 22);
    picture.fill(Qt::red);
    icon.SetIcon(QIcon(picture));
    menu.addAction(QStringLiteral("Display Wendrel"));
    menu.addAction(QStringLiteral("Exit Wendrel"));
    icon.SetPopupMenu(&menu);
    auto name = [](TMouseButton b) { return b == TMouseButton::mbLeft ? std::string(" left") : std::string(" right"); };
    icon.OnMouseDown = [this, name](TantTaskbarIcon&, TMouseButton b, Qt::KeyboardModifiers, int, int) {
      events.push_back("down" + name(b));
    };
    icon.OnMouseUp = [this, name](TantTaskbarIcon&, TMouseButton b, Qt::KeyboardModifiers, int, int) {
      events.push_back("up" + name(b));
    };
    icon.OnClick = [this](TantTaskbarIcon&) { events.push_back("click"); };
    icon.OnDblClick = [this](TantTaskbarIcon&) { events.push_back("double-click"); };
    icon.OnPopupMenu = [this](TantTaskbarIcon&) { events.push_back("popup"); };
    icon.OnShow = [this](TantTaskbarIcon&) { events.push_back("show"); };
    icon.OnHide = [this](TantTaskbarIcon&) { events.push_back("hide"); };
    icon.SetVisible(true);
    ASSERT_TRUE(icon.Visible());
    // The tray of with_tray.sh sits at the top right, so an icon it has taken in is never at the origin.
    ASSERT_TRUE(WaitFor([this] { return icon.Geometry().isValid() && icon.Geometry().x() > 0; }))
        << "the icon never got a place in the tray";
    // A click of the test before, at the same place, must not pair with this test's first click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    events.clear();
  }

  void Screenshot(const QString& name) {
    QTest::qWait(300);  // the window just shown gets painted
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(WENDREL_TEST_ARTEFACTS "/") + name);
  }

  TantTaskbarIcon icon;
  QMenu menu;
  Events events;
};

TEST_F(RealTray, LeftClickGivesDownUpAndClick) {
  ClickAt(icon.Geometry().center(), 1);
  QRect at = icon.Geometry();
  ASSERT_TRUE(WaitFor([this] { return events.size() >= 3; }))
      << events.size() << " events after a click at " << at.x() << "," << at.y() << " " << at.width() << "x"
      << at.height();
  EXPECT_EQ(events, (Events{"down left", "up left", "click"}));
}

TEST_F(RealTray, DoubleClickGivesAFurtherDoubleClick) {
  const QPoint at = icon.Geometry().center();
  Pointer({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
           QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
           QStringLiteral("1")});
  ASSERT_TRUE(WaitFor([this] { return std::find(events.begin(), events.end(), "double-click") != events.end(); }))
      << events.size() << " events";
  EXPECT_EQ(events.back(), "double-click");
  EXPECT_EQ((Events(events.begin(), events.begin() + 3)), (Events{"down left", "up left", "click"}));
}

TEST_F(RealTray, RightClickOffersTheMenu) {
  ClickAt(icon.Geometry().center(), 3);
  ASSERT_TRUE(WaitFor([this] { return menu.isVisible(); }));
  EXPECT_NE(std::find(events.begin(), events.end(), "popup"), events.end());
  Screenshot(QStringLiteral("tray-menu.png"));
  menu.close();
}

TEST_F(RealTray, DisabledIconIgnoresBothButtons) {
  icon.SetEnabled(false);
  ClickAt(icon.Geometry().center(), 1);
  ClickAt(icon.Geometry().center(), 3);
  QTest::qWait(500);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(menu.isVisible());
  EXPECT_TRUE(icon.Visible());
}

TEST_F(RealTray, AnEightyCharacterHintShowsSixtyThree) {
  std::string hint(80, 'x');
  for (std::size_t i = 0; i < hint.size(); ++i) hint[i] = static_cast<char>('a' + i % 26);
  icon.SetHint(hint);
  // The tip comes when the pointer comes to rest over the icon, so it first goes elsewhere.
  QPoint over = icon.Geometry().center();
  Pointer({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("300")});
  QTest::qWait(100);
  Pointer({QStringLiteral("mousemove"), QString::number(over.x() - 2), QString::number(over.y())});
  QTest::qWait(50);
  Pointer({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
  ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); })) << "no tip appeared over the icon";
  EXPECT_EQ(QToolTip::text().toStdString(), hint.substr(0, 63));
  EXPECT_EQ(icon.Hint(), hint);
  Screenshot(QStringLiteral("tray-tip.png"));
}

TEST_F(RealTray, ANewIconIdPutsTheIconInAfresh) {
  icon.SetIconID(5);
  EXPECT_EQ(events, (Events{"hide", "show"}));
  EXPECT_TRUE(icon.Visible());
  icon.SetVisible(false);
  EXPECT_FALSE(icon.Visible());
}

}  // namespace
}  // namespace wendrel::app
