/*
 * Tests how the main window, its tray icon and the ticker window work together: showing and
 * closing the ticker, following a ticker headline, and turning the ticker file into the scroller's
 * items. Each test builds a Reader, which wires the three as the program does over a temporary
 * program folder. The offscreen platform has no tray, so these tests see the main window stay
 * shown wherever a tray would take it.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include "app/browse/help_page.h"
#include "app/feed/clock.h"
#include "app/store/file_replace.h"
#include "app/store/ticker_lines.h"
#include "app/ui/banner_form.h"
#include "app/ui/main_tray_icon.h"
#include "app/ui/main_window.h"
#include "app/ui/web_browser.h"
#include "app/widgets/gs_scroller.h"
#include "platform/message_loop.h"
#include "tests/app/feed/direction_names.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

// The reader's main window, tray icon and ticker window over a program folder of their own, put
// together as the program does.
struct Reader {
  Reader() {
    // The environment refers to the fixture's own folder, clock and zone, which are declared
    // before the form and so exist for its whole life; the last member is left null.
    const ReaderEnvironment environment{folder.path(), folder / "wendrel", clock, zone, nullptr};
    form = std::make_unique<TForm1>(platform::MessageLoop::current(), environment);
    form->AttachTray(tray);
    // The banner needs the form's application folder and ticker host, so it can only be built once
    // the form exists, and is attached to it afterwards.
    banner = std::make_unique<TBannerForm>(form->state.AppFolder, form->TickerHost());
    form->AttachBanner(*banner);
  }
  // Frees the form before the banner; by member order alone the banner, declared last, would be
  // destroyed first.
  ~Reader() { form.reset(); }

  testsupport::TempFolder folder;
  SystemClock clock;
  SystemTimeZone zone;
  TMainTrayIcon tray;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TBannerForm> banner;
};

TEST(MainWindowTicker, WithoutATrayTheMainWindowIsNeverLeftHidden) {
  Reader reader;
  // The rest of the test depends on this: with a tray the window could be hidden into it.
  ASSERT_FALSE(reader.tray.Available()) << "the offscreen platform has no tray";
  reader.form->ShowTickerBtn->click();
  EXPECT_TRUE(reader.banner->isVisible());
  EXPECT_TRUE(reader.form->isVisible()) << "nothing to hide the window into";
  EXPECT_FALSE(reader.tray.Visible());

  // The window is hidden by hand first, so its being visible afterwards shows that closing the
  // ticker brought it back.
  reader.form->hide();
  reader.banner->HideTickerBtnClick();
  EXPECT_FALSE(reader.banner->isVisible());
  EXPECT_TRUE(reader.form->isVisible()) << "closing the ticker brought the main window back";
  // The tray menu holds its six actions even though the tray itself is never shown.
  EXPECT_EQ(reader.tray.TrayPopup.actions().size(), 6);
}

TEST(MainWindowTicker, AHeadlineGoesThroughTheFirstTabIntoATabAndHidesTheTicker) {
  Reader reader;
  // The ticker is shown again before each headline, because following a web headline hides it.
  reader.form->PMShowBannerClick();
  ASSERT_TRUE(reader.banner->isVisible());
  const QString before = reader.form->Web1->LocationURL();
  std::string link = "javascript:alert(1)";
  bool execute = true;
  // A script link must leave the first tab's location as it was.
  reader.banner->GsScroller1HyperlinkClick(link, execute);
  EXPECT_EQ(reader.form->Web1->LocationURL(), before) << "a script link navigates nowhere";

  reader.form->PMShowBannerClick();
  link = "http://example.org/story";
  reader.banner->GsScroller1HyperlinkClick(link, execute);
  // The first tab shows only the reader's pages: its link handling opens the web page in a tab.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reader.form->PageControl->count() == 2; }, 30000));
  EXPECT_EQ(reader.form->TabBrowser().LocationURL(), "http://example.org/story");
  EXPECT_FALSE(reader.banner->isVisible());
  EXPECT_TRUE(reader.form->isVisible());

  // The starting item leads to the help page, which the first tab shows as Help Topics shows it.
  reader.form->PMShowBannerClick();
  // Item 0 is a design-time item whose link is the help page text for this program folder.
  link = reader.banner->GsScroller1->Items().Items(0).Hyperlink();
  EXPECT_EQ(link, HelpPage(reader.folder.path()).Text());
  reader.banner->GsScroller1HyperlinkClick(link, execute);
  // Unlike a web link, this one opens no new tab: the first tab stays current and takes the Help
  // Topics caption.
  EXPECT_EQ(reader.form->PageControl->currentIndex(), 0);
  EXPECT_EQ(reader.form->FirstTabCaption(), "Help Topics");
  EXPECT_EQ(reader.form->Web1->LocationURL().toStdString(), link);
}

TEST(MainWindowTicker, TheTickerFileBecomesTheItemsAndAMissingOneKeepsThem) {
  Reader reader;
  TScrollerCollection& items = reader.banner->GsScroller1->Items();
  // With no ticker file, loading keeps the two items the scroller already had.
  std::filesystem::remove(reader.form->state.NewsFolder / "newsticker.txt");
  reader.form->LoadNetworkTicker();
  EXPECT_EQ(items.Count(), 2) << "the design-time items stay";
  // Four lines separated by CRLF; the fourth has an empty link.
  ReplaceFile(reader.form->state.NewsFolder / "newsticker.txt",
              TickerLine(0, "First", "http://a.example/") + "\r\n" + TickerLine(1, "Second", "http://b.example/") +
                  "\r\n" + TickerLine(2, "Third", "http://c.example/") + "\r\n" + TickerLine(3, "Fourth", "") + "\r\n");
  reader.form->LoadNetworkTicker();
  ASSERT_EQ(items.Count(), 4);
  // Each headline text is held between a first-strong isolate and a pop-directional isolate mark,
  // spelled out by name through testing::Spelled.
  EXPECT_EQ(items.Items(1).Text1(), testing::Spelled("<FSI>Second<PDI>"));
  EXPECT_EQ(items.Items(1).Hyperlink(), "http://b.example/");
  // Showing the ticker leaves item 0 as the first headline, so no notice item was put in front of
  // four headlines.
  reader.form->PMShowBannerClick();
  EXPECT_EQ(items.Items(0).Text1(), testing::Spelled("<FSI>First<PDI>")) << "four headlines need no notice";
}

}  // namespace
}  // namespace wendrel::app
