#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "app/feed/clock.h"
#include "app/feed/local_file_names.h"
#include "app/poll/poll_cycle.h"
#include "app/settings/ini_file.h"
#include "app/store/feed_response.h"
#include "app/store/opml_import.h"
#include "app/ui/banner_form.h"
#include "app/ui/busy_frame.h"
#include "app/ui/list_tree_model.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_tray_icon.h"
#include "app/ui/main_window.h"
#include "app/ui/message_loop_bridge.h"
#include "app/ui/web_browser.h"
#include "app/widgets/gs_scroller.h"
#include "platform/file_replace.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/store/list_samples.h"
#include "tests/app/ui/reader_fixture.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

namespace peers = net::testpeers;

// An RSS feed of one headline, dated half an hour before the reader's clock.
std::string Feed(const std::string& headline) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Loopback</title><item><title>" + headline +
         "</title><link>http://example.com/story</link><description>A story</description>"
         "<pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate></item></channel></rss>";
}

std::string Answer(std::string_view status, std::string_view body) {
  return "HTTP/1.0 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// Receives what the reader hands to the desktop's handler for web addresses.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() {
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
  }
  ~UrlCatcher() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  QStringList opened;

 public slots:
  void open(const QUrl& url) { opened << url.toString(); }
};

// A desktop with no program for web addresses: the handler it names cannot take them.
class DesktopWithoutPlayer {
 public:
  DesktopWithoutPlayer() { QDesktopServices::setUrlHandler("http", &receiver_, "noProgram"); }
  ~DesktopWithoutPlayer() { QDesktopServices::unsetUrlHandler("http"); }

 private:
  QObject receiver_;
};

// The reader as the program puts it together (window, tray icon, ticker, the loop inside Qt's) over a
// program folder whose feed list names feeds of a loopback server.
class MainWindowPoll : public ::testing::Test {
 protected:
  // httpProxy: the http_proxy variable the program was started with (nullptr: unset).
  void Start(const std::vector<std::string>& paths, std::string_view ini = "", const char* httpProxy = nullptr) {
    if (!ini.empty()) folder.Write("wendrel.ini", ini);
    std::string list =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n"
        "<category><title><![CDATA[Loopback]]></title>\r\n";
    for (const std::string& path : paths)
      list += "<item><title><![CDATA[" + path + "]]></title><xmlurl count=\"(5)\" stale=\"0\" period=\"1\"><![CDATA[" +
              server.Url(path) + "]]></xmlurl></item>\r\n";
    list += "</category>\r\n</channel>\r\n</rss>\r\n";
    folder.Write("wendrel.xml", list);
    folder.Write("topics.xml", testing::kTopicList);
    const ReaderEnvironment environment{folder.path(), folder / "wendrel", clock, zone, httpProxy};
    form = std::make_unique<TForm1>(loop, environment);
    form->AttachTaskIcon(&tray);
    banner = std::make_unique<TBannerForm>(form->state.AppFolder, form->TickerHost());
    form->AttachBanner(*banner);
  }
  void TearDown() override {
    form.reset();
    banner.reset();
  }

  bool PollEnds(int timeoutMs = 30000) {
    return QTest::qWaitFor([this] { return !form->Poll->polling(); }, timeoutMs);
  }
  std::string Count(const std::string& path) const {
    xml::TXpElement* feed = FindFeedOfRequest(form->state.SourceDom->dom().Document(), server.Url(path));
    return feed ? xml::XpToUtf8(feed->GetAttribute(u"count")) : "no feed";
  }
  std::vector<std::string> TickerTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < banner->GsScroller1->Items().Count(); ++i)
      texts.push_back(banner->GsScroller1->Items().Items(i).Text1());
    return texts;
  }
  // Clicks the feed of that title in the tree, as the user opens it.
  void ClickFeed(const std::string& title) {
    const ListTree& tree = form->SourceView->tree();
    int node = 0;
    while (node < tree.size() && tree.node(node).text != title) ++node;
    ASSERT_LT(node, tree.size());
    form->SourceView->expandAll();
    const QRect place = form->SourceView->visualRect(form->SourceView->listModel().IndexOf(node));
    QTest::mouseClick(form->SourceView->viewport(), Qt::LeftButton, {}, place.center());
  }
  QString ArticlePage(const std::string& path) const {
    return QString::fromStdString("file://" + (form->state.NewsFolder / Strip(server.Url(path))).string());
  }
  // The colour of the browser panel's top left corner, where its border runs.
  QColor PanelCorner() const { return form->WebPanel->grab(QRect(0, 0, 1, 1)).toImage().pixelColor(0, 0); }
  std::vector<QString> TrayMenu() const {
    std::vector<QString> captions;
    for (QAction* action : tray.TrayPopup.actions()) captions.push_back(action->text());
    return captions;
  }

  peers::ScriptedHttpServer server;
  testsupport::TempFolder folder;
  testing::FixedClock clock{DateTime{2026, 12, 12, 10, 30, 5}};
  FixedTimeZone zone{std::chrono::hours(1)};
  platform::MessageLoop& loop = platform::MessageLoop::current();
  MessageLoopBridge bridge{loop};
  TMainTrayIcon tray;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TBannerForm> banner;
};

TEST_F(MainWindowPoll, APollStoresTheFeedCountsItShowsItsHeadlinesAndRecordsTheDate) {
  server.Route("/good", peers::Script({peers::Send(Answer("200 OK", Feed("Loopback headline one")))}));
  server.Route("/gone", peers::Script({peers::Send(Answer("404 Not Found", Feed("Not this one")))}));
  Start({"/good", "/gone"});
  const std::filesystem::path news = form->state.NewsFolder;

  // The poll button beside the address box; the Update menu is another way in.
  ASSERT_TRUE(form->CrawlBtn->isVisibleTo(form.get()));
  const QRect pageRoom = form->WebPanel->contentsRect();
  QTest::mouseClick(form->CrawlBtn, Qt::LeftButton);
  EXPECT_TRUE(form->CrawlingLED->isVisibleTo(form.get())) << "the lamp is lit while polling";
  EXPECT_EQ(form->CrawlingLED->parentWidget(), form->CrawlBtn->parentWidget()) << "the lamp is beside the button";
  EXPECT_TRUE(banner->CrawlingLED->isVisibleTo(banner.get()));
  EXPECT_EQ(PanelCorner(), form->WebPanel->palette().color(QPalette::WindowText))
      << "the browser panel's border shows the poll at work";
  EXPECT_EQ(form->WebPanel->contentsRect(), pageRoom) << "the border leaves the browser its size";
  EXPECT_FALSE(form->CrawlBtn->isEnabled());
  EXPECT_FALSE(form->MUpdate->isEnabled());
  EXPECT_FALSE(banner->CrawlBtn->isEnabled());
  ASSERT_TRUE(PollEnds());

  EXPECT_TRUE(std::filesystem::exists(news / Strip(server.Url("/good"))));
  EXPECT_FALSE(std::filesystem::exists(news / Strip(server.Url("/gone"))));
  EXPECT_EQ(Count("/good"), "(1)");
  EXPECT_EQ(Count("/gone"), "(5)") << "a failed feed keeps its count";
  EXPECT_NE(platform::ReadFileBytes(folder / "wendrel.xml").find("count=\"(1)\""), std::string::npos);
  EXPECT_EQ(TickerTexts(), std::vector<std::string>{testing::Spelled("<FSI>Loopback headline one<PDI>")});

  EXPECT_FALSE(form->CrawlingLED->isVisibleTo(form.get()));
  EXPECT_FALSE(banner->CrawlingLED->isVisibleTo(banner.get()));
  EXPECT_NE(PanelCorner(), form->WebPanel->palette().color(QPalette::WindowText));
  EXPECT_EQ(form->WebPanel->contentsRect(), pageRoom);
  EXPECT_TRUE(form->CrawlBtn->isEnabled());
  EXPECT_TRUE(form->MUpdate->isEnabled());
  EXPECT_TRUE(banner->CrawlBtn->isEnabled());
  EXPECT_EQ(form->windowTitle(), "Wendrel ");
  const std::string polled = TIniFile(folder / "wendrel.ini").ReadString("Application", "LastPolled", "");
  EXPECT_EQ(polled, "12/12/2026 11:30:05");
  EXPECT_EQ(form->MPolled->text().toStdString(), "[ Last Polled on " + polled + " ]");
  EXPECT_TRUE(form->MPolled->isVisible());
}

TEST_F(MainWindowPoll, WithTheWindowHiddenTheTickerComesUpOnceAndArmsNoEndlessPolls) {
  server.Route("*", peers::Script({peers::Send(Answer("200 OK", Feed("Only headline")))}));
  Start({"/only"});
  form->hide();
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());
  ASSERT_TRUE(banner->isVisible()) << "the ticker stands in for the hidden window";
  ASSERT_FALSE(TickerTexts().empty());
  EXPECT_NE(TickerTexts()[0], "Only headline") << "shown short of headlines, it says a poll follows";

  // That poll ends with the ticker on screen: its headlines are shown as they are, and no
  // further poll is armed (the ticker is not brought up again with its notice).
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(TickerTexts(), std::vector<std::string>{testing::Spelled("<FSI>Only headline<PDI>")});
}

TEST_F(MainWindowPoll, APollThatStoresNothingKeepsTheLastPolledDate) {
  server.Route("*", peers::Script({peers::Send(Answer("500 Server Error", "broken"))}));
  Start({"/broken"});
  form->MUpdate->trigger();
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Application", "LastPolled", ""), "");
  EXPECT_FALSE(form->MPolled->isVisible());
  EXPECT_EQ(Count("/broken"), "(5)");
}

// The proxy of the settings is taken only when the environment names one at start; then Go uses it and
// the poll does not.
TEST_F(MainWindowPoll, GoTakesTheSetupProxyOnlyWhenTheEnvironmentNamesOneAndThePollGoesDirect) {
  peers::ScriptedHttpServer proxy;
  proxy.Route("*", peers::Script({peers::Send(Answer("200 OK", Feed("Through the proxy")))}));
  server.Route("*", peers::Script({peers::Send(Answer("200 OK", Feed("Direct")))}));
  const std::string port = std::to_string(proxy.Port());
  const std::string variable = "http://127.0.0.1:" + port + "/";
  auto requestLines = [](const std::vector<std::string>& requests) {
    std::vector<std::string> lines;
    for (const std::string& request : requests) lines.push_back(request.substr(0, request.find("\r\n")));
    return lines;
  };
  auto go = [this](const std::string& path) {
    form->Site->setEditText(QString::fromStdString(server.Url(path)));
    form->GoBtnClick();
  };

  Start({"/polled"}, "", variable.c_str());
  go("/go.xml");
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(requestLines(proxy.Requests()), std::vector<std::string>{"GET " + server.Url("/go.xml") + " HTTP/1.0"});
  EXPECT_EQ(requestLines(server.Requests()), std::vector<std::string>{"GET /polled HTTP/1.0"});
  // Empty proxy keys take the variable's host and port.
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Application", "ProxyServer", ""), "127.0.0.1");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Application", "ProxyPort", ""), port);

  // The next start without the variable: the proxy stays in the settings, and Go goes direct.
  form.reset();
  banner.reset();
  Start({"/polled"});
  go("/again.xml");
  EXPECT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(requestLines(server.Requests()).back(), "GET /again.xml HTTP/1.0");
  EXPECT_EQ(TIniFile(folder / "wendrel.ini").ReadString("Application", "ProxyPort", ""), port);
}

TEST_F(MainWindowPoll, ATopicHitMarksTheTrayUntilTheWindowIsShown) {
  server.Route("/one", peers::Script({peers::Send(Answer("200 OK", Feed("New linux kernel released")))}));
  server.Route("/two", peers::Script({peers::Send(Answer("200 OK", Feed("Free Software wins again")))}));
  Start({"/one", "/two"});
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());

  EXPECT_EQ(tray.TaskIcon.ImageIndex(), TMainTrayIcon::kTopicHitImage);
  const QString hint = QString::fromStdString(tray.TaskIcon.Hint());
  EXPECT_TRUE(hint.startsWith("Wendrel\r")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("linux kernel")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("Free Software")) << hint.toStdString();
  // Only the exact phrase, a one-word search, gets a look-up entry after the menu's own six.
  const std::vector<QString> menu = TrayMenu();
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_TRUE(menu[6].startsWith("Look up : ")) << menu[6].toStdString();
  EXPECT_TRUE(menu[6].contains("Free Software"));

  // The look-up shows the window and searches the headlines for the topic, as written.
  std::string searched;
  bool caseSensitive = false;
  form->LocalSearchSeam = [&](const std::string& phrase, bool matchCase) {
    searched = phrase;
    caseSensitive = matchCase;
  };
  tray.TrayPopup.actions()[6]->trigger();
  EXPECT_NE(searched.find("Free Software"), std::string::npos);
  EXPECT_TRUE(caseSensitive);
  EXPECT_EQ(tray.TaskIcon.ImageIndex(), TMainTrayIcon::kNormalImage);
  EXPECT_EQ(tray.TaskIcon.Hint(), "Wendrel");
  EXPECT_EQ(TrayMenu().size(), 6u);
  EXPECT_TRUE(form->Poll->topicAlerts().hintLines().empty()) << "the next hit is announced afresh";

  // The next poll announces the same hits again, once each.
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(tray.TaskIcon.ImageIndex(), TMainTrayIcon::kTopicHitImage);
  EXPECT_EQ(TrayMenu().size(), 7u);
}

// "Create New File" replaces the feed list while the poll's requests are on their way; clicking a feed of
// the new list that was never fetched then fetches, stores and shows it, and the poll ends into the new list.
TEST_F(MainWindowPoll, ImportingWhileFeedsAreFetchedThenClickingANewFeedShowsIt) {
  server.Route("/a", peers::Script({peers::Sleep(400), peers::Send(Answer("200 OK", Feed("Polled")))}));
  server.Route("/new", peers::Script({peers::Sleep(100), peers::Send(Answer("200 OK", Feed("Clicked")))}));
  Start({"/a"});
  folder.Write("in.opml",
               "<opml version=\"1.0\"><head><title>T</title></head><body><outline text=\"Cat\">"
               "<outline text=\"New\" xmlUrl=\"" +
                   server.Url("/new") + "\"/><outline text=\"A\" xmlUrl=\"" + server.Url("/a") +
                   "\"/></outline></body></opml>");
  form->OpmlDialogsSeam = [&] {
    OpmlUi ui;
    ui.showMessage = [](std::string_view message) { ADD_FAILURE() << message; };
    ui.openFile = [&](std::string_view) { return std::optional<std::filesystem::path>(folder / "in.opml"); };
    ui.saveFile = [&](const std::filesystem::path&) {
      return std::optional<std::filesystem::path>(folder / "new.xml");
    };
    return ui;
  };
  form->CrawlBtnClick();
  ASSERT_TRUE(QTest::qWaitFor([this] { return form->Poll->inFlight() == 1; }, 30000));
  form->MImportOPMLClick();
  form->SelectNamedNode(*form->SourceView, "New");

  const std::filesystem::path stored = form->state.NewsFolder / Strip(server.Url("/new"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(stored); }, 30000));
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(Count("/a"), "(1)") << "the answer is counted in the list in use";
  EXPECT_NE(platform::ReadFileBytes(folder / "new.xml").find("count=\"(1)\""), std::string::npos);
}

// A feed that fails is marked on its node with the reason in its hint, logged once while it keeps
// failing, and cleared by the next answer that is stored.
TEST_F(MainWindowPoll, AFailingFeedIsMarkedAndLoggedUntilItWorksAgain) {
  server.Route("/good", peers::Script({peers::Send(Answer("200 OK", Feed("Fine")))}));
  server.Route("/flaky", peers::Script({peers::Send(Answer("404 Not Found", "gone"))}));
  Start({"/good", "/flaky"});
  ListTreeModel& model = form->SourceView->listModel();
  auto hint = [&](const char* title) {
    for (int node = 0; node < model.tree().size(); ++node)
      if (model.tree().node(node).text == title)
        return model.data(model.IndexOf(node), Qt::ToolTipRole).toString().toStdString();
    return std::string("no node");
  };
  auto log = [&] {
    std::error_code missing;
    return std::filesystem::exists(folder / "wendrel.error.log", missing)
               ? platform::ReadFileBytes(folder / "wendrel.error.log")
               : std::string();
  };

  for (int poll = 0; poll < 2; ++poll) {
    form->CrawlBtnClick();
    ASSERT_TRUE(PollEnds());
    EXPECT_EQ(hint("/flaky"), "/flaky\nThe server answered with an error: 404 Not Found") << "poll " << poll;
    EXPECT_EQ(hint("/good"), "/good");
  }
  const std::string failed = log();
  EXPECT_NE(failed.find("/flaky fails: The server answered with an error: 404 Not Found"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("fails", failed.find("fails") + 1), std::string::npos) << "logged twice: " << failed;

  // The mark stays on the node across a reload of the tree, and goes with a stored answer.
  form->LoadSource();
  EXPECT_NE(hint("/flaky").find("404"), std::string::npos);
  server.Route("/flaky", peers::Script({peers::Send(Answer("200 OK", Feed("Back")))}));
  form->CrawlBtnClick();
  ASSERT_TRUE(PollEnds());
  EXPECT_EQ(hint("/flaky"), "/flaky");
  EXPECT_NE(log().find("/flaky works again"), std::string::npos) << log();
}

TEST_F(MainWindowPoll, APollNeverBlocksTheWindow) {
  // The answer takes seconds: Qt's own timers keep firing all the while.
  server.Route("*", peers::Script({peers::Sleep(3000), peers::Send(Answer("200 OK", Feed("Slow but sure")))}));
  Start({"/slow"});
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  form->CrawlBtnClick();
  ASSERT_TRUE(form->Poll->polling());
  ASSERT_TRUE(PollEnds());
  // About 150 ticks fit in the wait, and 20 even on a loaded machine; a window blocked by the request would see
  // one or two.
  EXPECT_GT(ticks, 20);
  EXPECT_EQ(Count("/slow"), "(1)");
}

TEST_F(MainWindowPoll, ANetworkClientReloadsTheSharedListAndFetchesNothing) {
  server.Route("*", peers::Script({peers::Send(Answer("200 OK", Feed("Never fetched")))}));
  Start({"/shared"}, "[Application]\r\nNetworkClient=1\r\n");
  // The polling machine rewrote the shared feed list meanwhile.
  std::string list = platform::ReadFileBytes(folder / "wendrel.xml");
  list.replace(list.find("<![CDATA[/shared]]>"), 19, "<![CDATA[Renamed elsewhere]]>");
  folder.Write("wendrel.xml", list);
  const std::string listBefore = platform::ReadFileBytes(folder / "wendrel.xml");

  form->CrawlBtnClick();
  EXPECT_FALSE(form->Poll->polling());
  const ListTree& tree = form->SourceView->tree();
  bool renamed = false;
  for (int node = 0; node < tree.size(); ++node) renamed = renamed || tree.node(node).text == "Renamed elsewhere";
  EXPECT_TRUE(renamed) << "the tree shows the list as the polling machine left it";
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), "file://" + (folder / "wendrel.xml").string());

  form->ShowArticles(server.Url("/shared"));
  QTest::qWait(200);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(platform::ReadFileBytes(folder / "wendrel.xml"), listBefore);
  EXPECT_FALSE(std::filesystem::exists(form->state.NewsFolder / Strip(server.Url("/shared"))));
}

TEST_F(MainWindowPoll, OpeningAnUnstoredFeedFetchesItAndShowsItsArticles) {
  server.Route("/fresh", peers::Script({peers::Send(Answer("200 OK", Feed("Fetched on demand")))}));
  Start({"/fresh"});
  ClickFeed("/fresh");
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Web1->LocationURL() == ArticlePage("/fresh"); }, 30000))
      << form->Web1->LocationURL().toStdString();
  QSignalSpy loaded(form->Web1, &QWebEngineView::loadFinished);
  loaded.wait(2000);
  EXPECT_EQ(form->Site->currentText().toStdString(), server.Url("/fresh"));
}

// While an unstored feed is fetched, and after its fetch failed, the tab that names it must not go on
// showing the feed shown before it.
TEST_F(MainWindowPoll, AnUnstoredFeedThatCannotBeFetchedShowsNoOtherFeedsArticles) {
  server.Route("/stored", peers::Script({peers::Send(Answer("200 OK", Feed("Stored before")))}));
  server.Route("/down", peers::Script({peers::Reset()}));
  Start({"/stored", "/down"});
  ClickFeed("/stored");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->LocationURL() == ArticlePage("/stored"); }, 30000));
  ClickFeed("/down");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), testing::Spelled("<FSI>/down<PDI> : Articles"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return form->BrowserStatusPanel->text().contains("could not be fetched"); }, 30000));
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), "about:blank");
}

// Play only, and no program plays the enclosure: the reader says so in a box and in the error log.
TEST_F(MainWindowPoll, AnEnclosureNoProgramPlaysIsSaidAndLogged) {
  Start({});
  DesktopWithoutPlayer desktop;
  testing::DialogAnswers answers;
  answers.Click("OK");
  form->state.Setup.PodView = 0;  // play only
  const std::string url = server.Url("/show.mp3");
  ASSERT_TRUE(form->FollowEnclosureLink(url));
  EXPECT_EQ(answers.shown, QStringList{QString::fromStdString("No program was found to play " + url)});
  EXPECT_NE(platform::ReadFileBytes(folder / "wendrel.error.log").find(" : No program was found to play " + url),
            std::string::npos);
  EXPECT_FALSE(form->Poll->enclosures().busy()) << "play only saves nothing";
}

TEST_F(MainWindowPoll, AnEnclosureLinkIsSavedWithProgressAndPlayedOnlyOverTheWeb) {
  const std::string audio(100000, 'a');
  server.Route("/show.mp3", peers::Script({peers::Send(Answer("200 OK", audio))}));
  server.Route("/slow.mp3",
               peers::Script({peers::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n12"), peers::Hang()}));
  Start({});
  UrlCatcher desktop;
  const auto saved = [&](const std::string& path) { return form->Poll->enclosures().SavePath(server.Url(path)); };

  EXPECT_FALSE(form->FollowEnclosureLink(server.Url("/page.html"))) << "not an enclosure type";

  form->state.Setup.PodView = 1;  // save only
  ASSERT_TRUE(form->FollowEnclosureLink(server.Url("/show.mp3")));
  EXPECT_TRUE(form->Graph->isVisibleTo(form.get()));
  EXPECT_TRUE(form->StopBtn->isVisibleTo(form.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Poll->enclosures().busy(); }, 30000));
  EXPECT_FALSE(form->Graph->isVisibleTo(form.get()));
  EXPECT_FALSE(form->StopBtn->isVisibleTo(form.get()));
  EXPECT_EQ(platform::ReadFileBytes(saved("/show.mp3")), audio);
  EXPECT_TRUE(desktop.opened.isEmpty()) << "saving only plays nothing";

  // Stop ends a download that stalls; nothing of it is kept.
  ASSERT_TRUE(form->FollowEnclosureLink(server.Url("/slow.mp3")));
  QTest::qWait(200);
  form->StopBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Poll->enclosures().busy(); }, 30000));
  EXPECT_FALSE(std::filesystem::exists(saved("/slow.mp3")));
  EXPECT_FALSE(form->StopBtn->isVisibleTo(form.get()));
  EXPECT_TRUE(form->BrowserStatusPanel->text().contains("not saved")) << form->BrowserStatusPanel->text().toStdString();

  form->state.Setup.PodView = 0;  // play only
  ASSERT_TRUE(form->FollowEnclosureLink(server.Url("/show.mp3")));
  EXPECT_EQ(desktop.opened, QStringList{QString::fromStdString(server.Url("/show.mp3"))});
  // Only web addresses reach the desktop.
  form->OpenUrl("file:///etc/passwd.mp3");
  form->OpenUrl("javascript:alert(1)");
  EXPECT_EQ(desktop.opened.size(), 1);

  // A window closed while a download stalls ends it cleanly, leaving no file.
  form->state.Setup.PodView = 1;
  ASSERT_TRUE(form->FollowEnclosureLink(server.Url("/slow.mp3")));
  const std::filesystem::path stalled = saved("/slow.mp3");
  QTest::qWait(100);
  form.reset();
  EXPECT_FALSE(std::filesystem::exists(stalled));
}

}  // namespace
}  // namespace wendrel::app

#include "main_window_poll_test.moc"
