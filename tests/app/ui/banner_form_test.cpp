/*
 * Drives the news-ticker window TBannerForm through a Banner harness that owns a temporary program
 * folder, records in calls each request the form makes to the main window, and decides whether the
 * main window counts as reachable. Tests write ticker files and ini settings into the folder, show
 * the form with ShowFromSettings, and simulate clicks and drags with QTest. They then check the
 * items, geometry, visibility, ticking and what was saved to wendrel.ini. ShowFromSettings is the
 * step that loads the ticker file, sets the topmost flag and starts ticking, so most tests call it
 * before their checks.
 */
#include "app/ui/banner_form.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/settings/ini_file.h"
#include "app/store/ticker_lines.h"
#include "app/widgets/gs_scroller.h"
#include "app/widgets/side_grip.h"
#include "tests/app/feed/direction_names.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// The whole window height: the 5-pixel header plus the 20-pixel scroller checked in the first
// test.
constexpr int kTickerHeight = 25;
// Handed to the form through BannerHost; the two starting items link to these addresses.
constexpr char kHelpPage[] = "file:///opt/wendrel/help.html";
constexpr char kHomePage[] = "https://wendrel.example/";

std::string TickerFile(int lines, const std::string& title = "Headline") {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += TickerLine(i, title + " " + std::to_string(i), "http://example.org/" + std::to_string(i)) + "\r\n";
  return text;
}

// A ticker window over a program folder of its own; the main window's side is recorded.
struct Banner {
  // folder and calls are declared before form, so they exist when form is built from folder's path
  // and Host(), and form is destroyed before the folder it reads from.
  Banner() : form(folder.path(), Host()) {}

  // Each callback only appends a word to calls, so tests can compare the exact sequence of
  // requests. Showing the main window also hides the ticker here, which the click tests rely on
  // when they expect the form hidden afterwards.
  BannerHost Host() {
    BannerHost host;
    host.PMShowFormClick = [this] {
      calls.push_back("show form");
      form.Hide();
    };
    host.PMExitAppClick = [this] { calls.push_back("exit"); };
    host.CrawlBtnClick = [this] { calls.push_back("crawl"); };
    host.Navigate = [this](const std::string& url) { calls.push_back("navigate " + url); };
    host.helpPage = kHelpPage;
    host.homePage = kHomePage;
    // Read at call time, so a test may set mainWindowReachable after the harness is built.
    host.MainWindowReachable = [this] { return mainWindowReachable; };
    return host;
  }

  // Bundles the two switches with the callbacks ShowFromSettings uses. Loading the network ticker
  // reads from the same folder and replaces the items only when LoadNetworkTicker yields a value;
  // arming a new ticker is only recorded.
  BannerShowing Showing(bool networkClient, bool autoPoll) {
    BannerShowing showing;
    showing.networkClientMode = networkClient;
    showing.autoPoll = autoPoll;
    showing.loadNetworkTicker = [this] {
      if (auto items = LoadNetworkTicker(folder.path())) form.SetTickerItems(*items);
    };
    showing.armNewTicker = [this] { calls.push_back("arm new ticker"); };
    return showing;
  }

  // Reads a key from the Ticker section of the folder's wendrel.ini; "-" comes back when the key
  // is absent, so a saved value can be told from none.
  std::string Setting(const char* key) { return TIniFile(folder / "wendrel.ini").ReadString("Ticker", key, "-"); }

  TempFolder folder;
  std::vector<std::string> calls;
  bool mainWindowReachable = true;
  TBannerForm form;
};

TEST(BannerForm, IsAFramelessTopMostStripOfHeaderAndScroller) {
  Banner banner;
  EXPECT_EQ(banner.form.windowTitle(), "Wendrel News Ticker");
  EXPECT_TRUE(banner.form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(banner.form.windowFlags().testFlag(Qt::Tool));
  // Topmost is set by showing, not by construction, and Hide takes it off again together with
  // ticking.
  banner.form.ShowFromSettings(banner.Showing(false, false));
  EXPECT_TRUE(banner.form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(banner.form.HeaderPanel->height(), 5);
  EXPECT_EQ(banner.form.GsScroller1->height(), 20);
  EXPECT_EQ(banner.form.ShrinkBtn->toolTip(), "Show Wendrel Screen");
  EXPECT_EQ(banner.form.CrawlBtn->toolTip(), "Update Headlines");
  EXPECT_EQ(banner.form.HideTickerBtn->toolTip(), "Hide News Ticker");
  EXPECT_EQ(banner.form.CrawlingLED->toolTip(), "Update Articles");
  EXPECT_EQ(banner.form.CrawlingLED->x(), banner.form.CrawlBtn->x()) << "the lamp covers the update button";
  EXPECT_TRUE(banner.form.GsScroller1->Ticking());
  banner.form.Hide();
  EXPECT_FALSE(banner.form.GsScroller1->Ticking());
  EXPECT_FALSE(banner.form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(BannerForm, FewHeadlinesGetANoticeAndMayStartAPoll) {
  struct Case {
    const char* what;
    std::optional<int> fileLines;  // none: no ticker file
    bool networkClient, autoPoll;
    int items;
    std::string first;
    bool armed;
  } cases[] = {
      {"first start", std::nullopt, false, true, 2, "Headlines are being updated for initial install - please wait.",
       true},
      {"network client without headlines", std::nullopt, true, true, 2,
       "Please ask your Network Administrator to update headlines in Wendrel. ", false},
      {"three headlines replace nothing", 3, false, true, 3, testing::Spelled("<FSI>Headline 0<PDI>"), false},
      {"one headline, no automatic poll", 1, false, false, 1, testing::Spelled("<FSI>Headline 0<PDI>"), false},
      {"one headline, automatic poll", 1, false, true, 1,
       "Headlines are being updated for initial install - please wait.", true},
      {"an empty ticker file", 0, false, true, 0, "", true},
  };
  // A fresh Banner per case, so the folder, calls and items start empty each time.
  for (const Case& c : cases) {
    Banner banner;
    // std::nullopt writes no ticker file at all, which is not the same as a file of zero lines.
    if (c.fileLines) banner.folder.Write("newsticker.txt", TickerFile(*c.fileLines));
    banner.form.ShowFromSettings(banner.Showing(c.networkClient, c.autoPoll));
    TScrollerCollection& items = banner.form.GsScroller1->Items();
    // With no file the two starting items stay and the first text becomes a notice. One headline
    // with automatic polling has its text replaced by the notice. An empty file leaves no items
    // but still arms a poll.
    ASSERT_EQ(items.Count(), c.items) << c.what;
    if (c.items > 0) {
      EXPECT_EQ(items.Items(0).Text1(), c.first) << c.what;
    }
    // Comparing the whole list also shows that nothing else, such as showing the main window, was
    // requested.
    EXPECT_EQ(banner.calls == std::vector<std::string>{"arm new ticker"}, c.armed) << c.what;
    EXPECT_TRUE(banner.form.isVisible()) << c.what;
  }
}

// The starting items link to the help page and the home page the main window names; a click on the first
// leads to the help page, though the ticker follows no other local address.
TEST(BannerForm, StartingItemsLeadToTheHelpPageAndTheHomePage) {
  // The starting items are already present before ShowFromSettings is called.
  Banner banner;
  TScrollerCollection& items = banner.form.GsScroller1->Items();
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items.Items(0).Text1(), "Headlines need to be updated  - click on Update icon");
  EXPECT_EQ(items.Items(0).Hyperlink(), kHelpPage);
  EXPECT_EQ(items.Items(1).Text1(), "Wendrel home page");
  EXPECT_EQ(items.Items(1).Hyperlink(), kHomePage);
  banner.form.ShowFromSettings(banner.Showing(false, false));
  // (5, 10) falls on the first item as the scroller starts. The main window is shown before the
  // help page is navigated to.
  QTest::mouseClick(banner.form.GsScroller1, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(banner.calls, (std::vector<std::string>{"show form", std::string("navigate ") + kHelpPage}));
}

TEST(BannerForm, MovedClosedAndShownAgainKeepsItsPlace) {
  Banner banner;
  banner.form.ShowFromSettings(banner.Showing(false, false));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Worked example: for an available area whose bottom row is 1039, the default top is 1010, so
  // the 25-pixel ticker leaves 5 rows free below it.
  EXPECT_EQ(banner.form.geometry(), QRect(0, screen.bottom() + 1 - 30, screen.width(), kTickerHeight))
      << "the default place runs along the bottom of the screen";
  // Dragged by its header to (40, 100), narrowed from the right end to 500 px.
  const QPoint grip(20, 2);
  // The offset from the current place to the target is applied to the press point, so the window
  // lands exactly on (40, 100).
  const QPoint by = QPoint(40, 100) - banner.form.pos();
  QTest::mousePress(banner.form.HeaderPanel, Qt::LeftButton, {}, grip);
  QTest::mouseMove(banner.form.HeaderPanel, grip + by);
  QTest::mouseRelease(banner.form.HeaderPanel, Qt::LeftButton, {}, grip + by);
  ASSERT_EQ(banner.form.pos(), QPoint(40, 100));
  const QPoint end(1, 10);
  // Usually negative: the drag shrinks the full screen width down to 500.
  const int narrower = 500 - banner.form.width();
  QTest::mousePress(banner.form.RightGrip, Qt::LeftButton, {}, end);
  QTest::mouseMove(banner.form.RightGrip, end + QPoint(narrower, 0));
  QTest::mouseRelease(banner.form.RightGrip, Qt::LeftButton, {}, end + QPoint(narrower, 0));
  ASSERT_EQ(banner.form.width(), 500);
  // Hiding through the menu writes the current place into wendrel.ini.
  banner.form.PMHideBannerClick();
  EXPECT_FALSE(banner.form.isVisible());
  EXPECT_EQ(banner.Setting("Top"), "100");
  EXPECT_EQ(banner.Setting("Left"), "40");
  EXPECT_EQ(banner.Setting("Width"), "500");

  // A new harness with its own folder and only the three saved values shows that the place is read
  // back from the file, not kept in memory.
  Banner again;
  again.folder.Write("wendrel.ini", "[Ticker]\r\nTop=100\r\nLeft=40\r\nWidth=500\r\n");
  again.form.ShowFromSettings(again.Showing(false, false));
  EXPECT_EQ(again.form.geometry(), QRect(40, 100, 500, kTickerHeight));
}

TEST(BannerForm, WidthChangesFromEitherEnd) {
  Banner banner;
  banner.folder.Write("wendrel.ini", "[Ticker]\r\nTop=100\r\nLeft=200\r\nWidth=400\r\n");
  banner.form.ShowFromSettings(banner.Showing(false, false));
  ASSERT_EQ(banner.form.geometry(), QRect(200, 100, 400, kTickerHeight));
  // The cases run in order on one window, each starting where the last ended. -50 on the left grip
  // gives left 150 and width 450, and +30 on the right gives 480. Then +1000 on the left stops at
  // the minimum width with the right edge held at 630, so left becomes 530. -1000 on the right
  // cannot shrink it further.
  struct Case {
    SideGrip* grip;
    int moved;
    QRect expected;
  } cases[] = {
      {banner.form.LeftGrip, -50, QRect(150, 100, 450, kTickerHeight)},
      {banner.form.RightGrip, 30, QRect(150, 100, 480, kTickerHeight)},
      {banner.form.LeftGrip, 1000, QRect(530, 100, SideGrip::kMinWindowWidth, kTickerHeight)},
      {banner.form.RightGrip, -1000, QRect(530, 100, SideGrip::kMinWindowWidth, kTickerHeight)},
  };
  for (const Case& c : cases) {
    const QPoint at(1, 10);
    QTest::mousePress(c.grip, Qt::LeftButton, {}, at);
    QTest::mouseMove(c.grip, at + QPoint(c.moved, 0));
    QTest::mouseRelease(c.grip, Qt::LeftButton, {}, at + QPoint(c.moved, 0));
    EXPECT_EQ(banner.form.geometry(), c.expected) << "moved " << c.moved;
    EXPECT_EQ(banner.form.RightGrip->geometry().right(), banner.form.width() - 1) << "the grip keeps to its edge";
  }
}

// Hide followed by the show-main-window command, on a form that was never shown, must leave
// wendrel.ini exactly as written.
TEST(BannerForm, ClosingATickerNeverShownKeepsTheSavedPlace) {
  Banner banner;
  const std::string saved = "[Ticker]\r\nTop=100\r\nLeft=40\r\nWidth=500\r\n";
  banner.folder.Write("wendrel.ini", saved);
  banner.form.Hide();
  banner.form.PMShowWendrelClick();
  EXPECT_EQ(banner.folder.Read("wendrel.ini"), saved);
}

TEST(BannerForm, APlaceOutOfReachIsMovedOntoTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  Banner banner;
  banner.folder.Write("wendrel.ini", "[Ticker]\r\nTop=" + std::to_string(screen.bottom() + 200) +
                                         "\r\nLeft=-3000\r\nWidth=" + std::to_string(screen.width() + 400) + "\r\n");
  banner.form.ShowFromSettings(banner.Showing(false, false));
  // Each out-of-range value is pulled onto the screen: left to the screen's x, top so the bottom
  // edge meets the available area, width to the screen width. Here the top is 25 above the bottom,
  // not the 30 of the default place.
  EXPECT_EQ(banner.form.geometry(),
            QRect(screen.x(), screen.bottom() + 1 - kTickerHeight, screen.width(), kTickerHeight));
}

TEST(BannerForm, AHeadlineClickBringsTheWindowBackAndOpensOnlyWebLinks) {
  struct Case {
    std::string link;
    std::vector<std::string> calls;
  } cases[] = {
      {"http://example.org/story", {"show form", "navigate http://example.org/story"}},
      {"javascript:alert(1)", {"show form"}},
      {"exec:/bin/true", {"show form"}},
      {"file:///etc/passwd", {"show form"}},
  };
  // Only the http address is navigated to; the script, exec and file addresses still bring the
  // main window back but open nothing.
  for (const Case& c : cases) {
    Banner banner;
    banner.form.ShowFromSettings(banner.Showing(false, false));
    std::string link = c.link;
    bool execute = true;
    // link and execute are passed by reference; the test checks only that link comes back
    // unchanged.
    banner.form.GsScroller1HyperlinkClick(link, execute);
    EXPECT_EQ(banner.calls, c.calls) << c.link;
    EXPECT_EQ(link, c.link) << "the link is handed back unchanged";
    // Showing the main window hides the ticker and stops it ticking, whatever the link was.
    EXPECT_FALSE(banner.form.isVisible()) << c.link;
    EXPECT_FALSE(banner.form.GsScroller1->Ticking()) << c.link;
  }
}

TEST(BannerForm, AClickOnAHeadlineInTheRunningTicker) {
  Banner banner;
  banner.folder.Write("newsticker.txt", TickerFile(3));
  banner.form.ShowFromSettings(banner.Showing(false, false));
  // (5, 10) lands on the first of the three headlines, so its link is the one opened.
  QTest::mouseClick(banner.form.GsScroller1, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(banner.calls, (std::vector<std::string>{"show form", "navigate http://example.org/0"}));
  EXPECT_FALSE(banner.form.isVisible());
  EXPECT_FALSE(banner.form.GsScroller1->Ticking()) << "a hidden ticker does not tick";
}

TEST(BannerForm, CloseCommandsBringTheMainWindowBackWhenNothingElseIsLeft) {
  // When the main window is reachable, hiding the ticker requests nothing. When it is not, the
  // main window is shown so that something stays on screen.
  for (bool reachable : {true, false}) {
    Banner banner;
    banner.mainWindowReachable = reachable;
    banner.form.ShowFromSettings(banner.Showing(false, false));
    banner.form.HideTickerBtnClick();
    EXPECT_FALSE(banner.form.isVisible());
    EXPECT_EQ(banner.calls, reachable ? std::vector<std::string>{} : std::vector<std::string>{"show form"});
  }
}

TEST(BannerForm, ButtonsAndMenuReachTheMainWindow) {
  Banner banner;
  banner.form.ShowFromSettings(banner.Showing(false, false));
  // Update and Exit leave the ticker visible; only the shrink button, which shows the main window,
  // hides it.
  banner.form.CrawlBtn->click();
  banner.form.PMExit->trigger();
  EXPECT_EQ(banner.calls, (std::vector<std::string>{"crawl", "exit"}));
  EXPECT_TRUE(banner.form.isVisible());
  banner.form.ShrinkBtn->click();
  EXPECT_EQ(banner.calls.back(), "show form");
  EXPECT_FALSE(banner.form.isVisible());
}

TEST(BannerForm, AMegabyteTitleStaysWithinTheCap) {
  Banner banner;
  // A single line whose title is 1 << 20 characters long.
  banner.folder.Write("newsticker.txt", "|T0|" + std::string(1 << 20, 'W') + "|H0|http://example.org/|\r\n");
  banner.form.ShowFromSettings(banner.Showing(false, false));
  const TScrollerItem& item = banner.form.GsScroller1->Items().Items(0);
  // The title is cut to kMaxTickerTitleChars before it is wrapped in isolate marks. The item's
  // width is capped, and grab checks that the scroller still renders to an image.
  EXPECT_EQ(item.Text1(), testing::Spelled("<FSI>" + std::string(kMaxTickerTitleChars, 'W') + "<PDI>"));
  EXPECT_LE(item.Width(), kMaxScrollerItemWidth);
  EXPECT_FALSE(banner.form.GsScroller1->grab().isNull());
}

}  // namespace
}  // namespace wendrel::app
