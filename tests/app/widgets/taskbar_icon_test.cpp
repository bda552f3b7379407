/*
 * Drives TantTaskbarIcon without a notification area. Tray mouse messages go straight to
 * MouseMessage, and the icon's handlers write their names into a list, so each test compares the
 * order of events against an expected list. Other tests check that the hint is kept whole while
 * its tip is cut to 63 characters, that the image list is looked up by index, that a disabled icon
 * ignores input, and that the icon never becomes visible where QSystemTrayIcon reports no tray.
 */
#include "app/widgets/taskbar_icon.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QPixmap>

#include <string>
#include <vector>

namespace wendrel::app {
namespace {

// Each call builds a separate 16x16 icon, so the image list test can tell the entries apart by
// cacheKey.
QIcon Plain(Qt::GlobalColor colour) {
  QPixmap picture(16, 16);
  picture.fill(colour);
  return QIcon(picture);
}

// An icon whose events are written down in the order they came.
struct RecordedIcon {
  // Every handler appends one word to events, so a test sees both which handlers ran and in what
  // order. The lambdas capture this, so a RecordedIcon must stay where it was built: a copy would
  // still write into the original's list.
  RecordedIcon() {
    auto button = [](TMouseButton b) { return b == TMouseButton::mbLeft ? std::string("left") : std::string("right"); };
    icon.OnMouseDown = [this, button](TantTaskbarIcon&, TMouseButton b, Qt::KeyboardModifiers, int, int) {
      events.push_back("down " + button(b));
    };
    icon.OnMouseUp = [this, button](TantTaskbarIcon&, TMouseButton b, Qt::KeyboardModifiers, int, int) {
      events.push_back("up " + button(b));
    };
    icon.OnClick = [this](TantTaskbarIcon&) { events.push_back("click"); };
    icon.OnDblClick = [this](TantTaskbarIcon&) { events.push_back("double-click"); };
    icon.OnPopupMenu = [this](TantTaskbarIcon&) { events.push_back("popup"); };
    icon.OnShow = [this](TantTaskbarIcon&) { events.push_back("show"); };
    icon.OnHide = [this](TantTaskbarIcon&) { events.push_back("hide"); };
  }
  TantTaskbarIcon icon;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST(TaskbarIcon, MouseMessagesBecomeEventsInTheirOrder) {
  using enum TrayMouseMessage;
  struct Case {
    std::vector<TrayMouseMessage> messages;
    Events events;
  };
  // A left down then up gives a click after the up. A following double-click message adds only its
  // own event. An up with no down before it reports the up but no click. The right button reports
  // popup on its up, before the up event.
  for (const Case& c :
       {Case{{LButtonDown, LButtonUp}, {"down left", "up left", "click"}},
        Case{{LButtonDown, LButtonUp, LButtonDblClk}, {"down left", "up left", "click", "double-click"}},
        Case{{LButtonUp}, {"up left"}}, Case{{RButtonDown, RButtonUp}, {"down right", "popup", "up right"}}}) {
    // A fresh recorder for each case, so the events of one case never carry into the next.
    RecordedIcon recorded;
    for (TrayMouseMessage message : c.messages) recorded.icon.MouseMessage(message);
    EXPECT_EQ(recorded.events, c.events);
  }
}

TEST(TaskbarIcon, RightButtonUpShowsTheMenuAfterThePopupEvent) {
  RecordedIcon recorded;
  QMenu menu;
  menu.addAction(QStringLiteral("Display Wendrel"));
  recorded.icon.SetPopupMenu(&menu);
  // Connected after SetPopupMenu, so "menu" in the list marks when the menu starts to show
  // relative to the icon's own events.
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { recorded.events.push_back("menu"); });
  recorded.icon.MouseMessage(TrayMouseMessage::RButtonUp);
  // The popup handler runs before the menu starts to show, and the up event comes only after the
  // menu has opened.
  EXPECT_EQ(recorded.events, (Events{"popup", "menu", "up right"}));
  EXPECT_TRUE(menu.isVisible());
  menu.close();
}

TEST(TaskbarIcon, DisabledIconFiresNothing) {
  RecordedIcon recorded;
  QMenu menu;
  recorded.icon.SetPopupMenu(&menu);
  // Disabling after the menu is set, then sending every kind of message, checks that neither the
  // handlers nor the menu respond.
  recorded.icon.SetEnabled(false);
  for (auto message : {TrayMouseMessage::LButtonDown, TrayMouseMessage::LButtonUp, TrayMouseMessage::LButtonDblClk,
                       TrayMouseMessage::RButtonDown, TrayMouseMessage::RButtonUp})
    recorded.icon.MouseMessage(message);
  EXPECT_TRUE(recorded.events.empty());
  EXPECT_FALSE(menu.isVisible());
  // Re-enabling takes effect at once: a lone double-click message then gives just its own event,
  // with no click before it.
  recorded.icon.SetEnabled(true);
  recorded.icon.MouseMessage(TrayMouseMessage::LButtonDblClk);
  EXPECT_EQ(recorded.events, Events{"double-click"});
}

TEST(TaskbarIcon, HintIsKeptWholeAndOnlyTheTipIsCut) {
  TantTaskbarIcon icon;
  std::string hint = "Wendrel";
  // Trace: "Wendrel" is 7 characters and each of topics 0 to 9 adds 7, giving 77; " topic10" adds
  // 8, giving 85, which ends the loop above the 63-character tip.
  for (int i = 0; hint.size() < 80; ++i) hint += " topic" + std::to_string(i);
  icon.SetHint(hint);
  EXPECT_EQ(icon.Hint(), hint);
  EXPECT_EQ(icon.ToolTip(), QString::fromStdString(hint.substr(0, 63)));
  // A hint that grows keeps every topic, so a topic already named is found again.
  icon.SetHint("new topic\r" + hint);
  // After a 10-character first line is put in front, the 95-character hint still holds topic10,
  // far beyond the 63 characters of the tip.
  EXPECT_NE(icon.Hint().find("topic10"), std::string::npos);
  // Characters, not bytes: 70 two-byte letters are cut after the 63rd letter.
  std::string accented;
  // The string is 140 bytes but 70 characters, so a cut by bytes would give a different tip.
  for (int i = 0; i < 70; ++i) accented += "\xC3\xA9";
  icon.SetHint(accented);
  EXPECT_EQ(icon.ToolTip().size(), 63);
  EXPECT_EQ(icon.ToolTip(), QString(63, QChar(0xE9)));
}

TEST(TaskbarIcon, ImageListGivesTheIconByIndex) {
  TImageList images = {Plain(Qt::black), Plain(Qt::white), Plain(Qt::gray), Plain(Qt::darkGray),
                       Plain(Qt::blue),  Plain(Qt::cyan),  Plain(Qt::red)};
  TantTaskbarIcon icon;
  icon.SetImageList(&images);
  // With no index set, the icon shows entry 0. Comparing cacheKey checks that it is the same icon
  // data, not just an equal-looking image.
  EXPECT_EQ(icon.Icon().cacheKey(), images[0].cacheKey());
  icon.SetImageIndex(4);
  EXPECT_EQ(icon.Icon().cacheKey(), images[4].cacheKey());
  icon.SetImageIndex(6);
  EXPECT_EQ(icon.Icon().cacheKey(), images[6].cacheKey());
  // The list has seven entries, indices 0 to 6, so index 9 is past its end.
  icon.SetImageIndex(9);
  EXPECT_TRUE(icon.Icon().isNull()) << "an index past the list shows no image";
}

TEST(TaskbarIcon, WithoutANotificationAreaTheIconStaysInvisible) {
  // The later checks only mean something on a platform without a tray, so the test stops here if
  // one is present.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
  RecordedIcon recorded;
  recorded.icon.SetIcon(Plain(Qt::red));
  // Asking to be visible without a tray leaves Visible false, and neither this nor a new icon ID
  // fires show or hide.
  recorded.icon.SetVisible(true);
  EXPECT_FALSE(recorded.icon.Visible());
  recorded.icon.SetIconID(7);
  EXPECT_FALSE(recorded.icon.Visible());
  EXPECT_TRUE(recorded.events.empty());
}

}  // namespace
}  // namespace wendrel::app
