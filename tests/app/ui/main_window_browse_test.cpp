#include <string>

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>

#include "app/browse/help_page.h"
#include "app/browse/link_rules.h"
#include "app/feed/local_file_names.h"
#include "app/poll/poll_cycle.h"
#include "app/store/local_address.h"
#include "app/store/opml_import.h"
#include "app/ui/about_box.h"
#include "app/ui/local_search_form.h"
#include "app/ui/message_loop_bridge.h"
#include "app/ui/qt_text.h"
#include "app/ui/web_browser.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/ui/browser_driver.h"
#include "tests/app/ui/reader_fixture.h"
#include "tests/net/peers.h"

namespace wendrel::app {
namespace {

// Stands in for the desktop's mail program: receives the links handed to it.
class MailProgram : public QObject {
  Q_OBJECT
 public:
  MailProgram() { QDesktopServices::setUrlHandler("mailto", this, "write"); }
  ~MailProgram() override { QDesktopServices::unsetUrlHandler("mailto"); }
  QStringList written;

 public slots:
  void write(const QUrl& url) { written << url.toString(); }
};

}  // namespace
}  // namespace wendrel::app

namespace wendrel::app::testing {
namespace {

using net::testpeers::Hang;
using net::testpeers::Script;
using net::testpeers::ScriptedHttpServer;
using net::testpeers::Send;

// An article page whose links carry ids, so that a test can click them.
constexpr char kClickableSheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><body>
<xsl:for-each select="rss/channel/item"><p><a id="i{position()}" href="{link}"><xsl:value-of select="title"/></a></p></xsl:for-each>
</body></html></xsl:template>
</xsl:stylesheet>)";

std::string ArticleFile(const std::string& link, const std::string& story = "A story with a rather long title") {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" "
         "href=\"clickable.xsl\"?>\n"
         "<rss version=\"2.0\"><channel><title>Daily</title>"
         "<item><title>" +
         story + "</title><description>Text</description><link>" + link + "</link></item></channel></rss>";
}

constexpr char kFeedAnswer[] =
    "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n"
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Found</title>"
    "<item><title>One</title><link>http://example.com/1</link></item></channel></rss>";

std::string FeedAnswer(const std::string& title, int items) {
  std::string feed =
      "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" +
      title + "</title><link>http://example.com/</link><description>d</description>";
  for (int i = 1; i <= items; ++i)
    feed += "<item><title>Item " + std::to_string(i) + "</title><link>http://example.com/" + std::to_string(i) +
            "</link><description>d</description></item>";
  return feed + "</channel></rss>";
}

// Answers every Save As dialog the reader opens by cancelling it, once the condition holds; counts the dialogs and
// the most that were open at once.
class SaveAsCanceller {
 public:
  explicit SaveAsCanceller(std::function<bool()> cancelWhen) : cancelWhen_(std::move(cancelWhen)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  int seen = 0;
  int mostOpen = 0;

 private:
  void Look() {
    int open = 0;
    QFileDialog* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
        ++open;
        shown = dialog;
      }
    mostOpen = std::max(mostOpen, open);
    if (!shown) return;
    if (shown != last_) ++seen;
    last_ = shown;
    if (cancelWhen_()) QMetaObject::invokeMethod(shown, "reject");
  }

  std::function<bool()> cancelWhen_;
  QPointer<QFileDialog> last_;
  QTimer timer_;
};

class MainWindowBrowse : public ReaderFixture {
 protected:
  MainWindowBrowse() { folder.Write("clickable.xsl", kClickableSheet); }

  QString FileUrl(const std::string& name) const {
    return QString::fromStdString("file://" + (folder / name).string());
  }
  // Opens an own test page in an extra tab, as a followed link would open a web page.
  void OpenPageInTab(TForm1& form, const QString& url) {
    form.OpenLinkInTab(url, "Page", false);
    QSignalSpy tabLoaded(&form.TabBrowser(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(WaitUntil([&] { return !tabLoaded.isEmpty(); }));
  }

  // Stores the Daily feed's article file, shown through a page sheet whose links can be clicked.
  static std::filesystem::path StoreDailyArticles(const TForm1& form) {
    std::filesystem::create_directories(form.state.NewsFolder);
    ReplaceFile(form.state.NewsFolder / "clickable.xsl", kClickableSheet);
    const std::filesystem::path stored = form.state.NewsFolder / Strip("http://daily.example/rss");
    ReplaceFile(stored, ArticleFile("http://example.com/story"));
    return stored;
  }

  ScriptedHttpServer server;
};

TEST_F(MainWindowBrowse, AClickedItemOpensATabNamedByItsTitle) {
  folder.Write("article.xml", ArticleFile(server.Url("/story")));
  server.Route("/story",
               Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>story</body></html>")}));
  auto form = Start();
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("article.xml")));
  ClickElement(*form->Web1, "i1");
  ASSERT_TRUE(WaitUntil([&] { return form->PageControl->count() == 2; }));
  EXPECT_EQ(form->PageControl->tabText(1).toStdString(), Spelled("<FSI>A story with a rathe<PDI>..."));
  EXPECT_EQ(form->PageControl->currentIndex(), 1);
  EXPECT_TRUE(
      WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(server.Url("/story")); }));
  EXPECT_TRUE(form->BackBtn->isVisible());

  form->CloseTabBtnClick();
  EXPECT_EQ(form->PageControl->count(), 1);
  EXPECT_EQ(&form->TabBrowser(), form->ActiveTabBrowser) << "the closed tab's browser is no longer used";
  EXPECT_FALSE(form->BackBtn->isVisible());
}

// The first tab's navigation to an enclosure is cancelled and the file downloaded in the background.
TEST_F(MainWindowBrowse, AnEnclosureLinkOfTheFirstTabIsDownloadedNotOpened) {
  MessageLoopBridge bridge{loop};  // the download runs on the platform loop, inside Qt's
  const std::string audio(5000, 'a');
  folder.Write("article.xml", ArticleFile(server.Url("/show.mp3")));
  server.Route("/show.mp3", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + audio)}));
  auto form = Start();
  form->state.Setup.PodView = 1;  // save only
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("article.xml")));
  bool cancel = false;
  form->Web1BeforeNavigate2(QString::fromStdString(server.Url("/show.mp3")), cancel);
  EXPECT_TRUE(cancel);
  const std::filesystem::path saved = form->Poll->enclosures().SavePath(server.Url("/show.mp3"));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }));
  EXPECT_EQ(folder.Read(std::filesystem::relative(saved, folder.path()).string()), audio);
  EXPECT_EQ(form->PageControl->count(), 1) << "an enclosure opens no tab";
  EXPECT_EQ(form->Web1->LocationURL(), FileUrl("article.xml"));
}

// A link to a file the engine cannot show offers to save it: the save dialog, preset as an enclosure is
// named, then the file written as an enclosure is. The tab opened for the file alone goes.
TEST_F(MainWindowBrowse, ALinkToAnArchiveOffersToSaveIt) {
  MessageLoopBridge bridge{loop};  // the download runs on the platform loop, inside Qt's
  const std::string archive(70000, 'z');
  const std::string url = server.Url("/files/archive.zip");
  server.Route("/files/archive.zip", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n"
                                                  "Content-Length: 70000\r\n\r\n" +
                                                  archive)}));
  folder.Write("article.xml", ArticleFile(url));
  auto form = Start();
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("article.xml")));
  const std::filesystem::path chosen = folder / "chosen.zip";
  QString preset;
  AnswerFileDialog(chosen, &preset);
  ClickElement(*form->Web1, "i1");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(chosen); })) << "no file saved";
  EXPECT_EQ(folder.Read("chosen.zip"), archive);
  EXPECT_EQ(preset.toStdString(), (form->state.Setup.PodFolder / StripPod(url)).string());
  EXPECT_TRUE(WaitUntil([&] { return form->PageControl->count() == 1; })) << "the tab opened for the file stays";
  EXPECT_EQ(form->Site->currentText(), "") << "the address box follows the first tab again";
  EXPECT_TRUE(WaitUntil([&] { return form->BrowserStatusPanel->text().startsWith("Saved"); }))
      << form->BrowserStatusPanel->text().toStdString();
}

// A page that asks for a file every 200 ms.
constexpr char kFloodingPage[] = R"(<html><body>Files<script>
setInterval(function() {
  var link = document.createElement('a');
  link.href = '/files/a.zip';
  link.download = 'a.zip';
  document.body.appendChild(link);
  link.click();
}, 200);
</script></body></html>)";

// A page that asks for a file every 200 ms meets one Save As dialog at most: what it asks meanwhile is dropped with
// a word in the status bar, and once the user has cancelled, nothing more is offered until the user clicks in a
// page. The tab can then be closed while the page still asks.
TEST_F(MainWindowBrowse, APageAskingForFilesAgainAndAgainGetsOneSaveAsDialogAtATime) {
  // Each file comes a little later than the page asks for the next, so that some are still coming when the tab goes.
  server.Route("/files/a.zip",
               Script({net::testpeers::Sleep(300), Send("HTTP/1.0 200 OK\r\nContent-Type: "
                                                        "application/zip\r\nContent-Length: 3\r\n\r\nzip")}));
  server.Route("/flood",
               Script({Send(std::string("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n") + kFloodingPage)}));
  auto form = Start();
  auto status = [&] { return form->BrowserStatusPanel->text(); };
  QObject context;
  int asked = 0;
  QObject::connect(&TWebBrowser::DownloadRequests(), &TDownloadRequests::Requested, &context, [&] { ++asked; });
  // The first dialog stays until a request has been dropped while it was open; later ones go at once.
  SaveAsCanceller canceller([&] { return canceller.seen > 1 || status().startsWith("Not offered while"); });
  OpenPageInTab(*form, QString::fromStdString(server.Url("/flood")));
  TWebBrowser& tab = form->TabBrowser();
  ASSERT_TRUE(WaitUntil([&] { return canceller.seen == 1 && status().startsWith("Not offered, as"); }))
      << status().toStdString();
  EXPECT_EQ(status().toStdString(),
            "Not offered, as the last Save As was cancelled (click in a page to be offered files again): " +
                server.Url("/files/a.zip"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  QTest::mouseClick(tab.focusProxy(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(WaitUntil([&] { return canceller.seen == 2; })) << "a click in the page lets it offer again";
  ASSERT_TRUE(WaitUntil([&] { return status().startsWith("Not offered, as") && !QApplication::activeModalWidget(); }));
  EXPECT_EQ(canceller.mostOpen, 1);

  QPointer<TWebBrowser> closing(&tab);
  form->CloseAllTabsBtnClick();
  // A file the page asked for before it went still comes, and is told without the page.
  const int askedBefore = asked;
  EXPECT_TRUE(WaitUntil([&] { return !closing && asked > askedBefore; }));
}

TEST_F(MainWindowBrowse, ZoomAppliesTheSettingsFactorToTheFirstTabAndTheActiveTab) {
  folder.Write("wendrel.ini", "[Browser]\r\nZoom=15\r\n");
  auto form = Start();
  form->OpenLinkInTab(FileUrl("wendrel.xml"), "Page", false);
  form->ZoomBtnClick();
  EXPECT_DOUBLE_EQ(form->Web1->zoomFactor(), 1.5);
  EXPECT_DOUBLE_EQ(form->TabBrowser().zoomFactor(), 1.5);
  EXPECT_FALSE(form->ZoomBtn->isVisible());
  form->UnZoomBtnClick();
  EXPECT_DOUBLE_EQ(form->Web1->zoomFactor(), 1.0);
  EXPECT_DOUBLE_EQ(form->TabBrowser().zoomFactor(), 1.0);
  EXPECT_TRUE(form->ZoomBtn->isVisible());

  // Refresh brings the pages back at their natural size, and the zoom button with them.
  form->ZoomBtnClick();
  form->RefreshBtnClick();
  EXPECT_TRUE(form->ZoomBtn->isVisible());
  EXPECT_FALSE(form->UnZoomBtn->isVisible());
  EXPECT_DOUBLE_EQ(form->Web1->zoomFactor(), 1.0);
  EXPECT_DOUBLE_EQ(form->TabBrowser().zoomFactor(), 1.0);
}

TEST_F(MainWindowBrowse, ABlockedScriptPopUpRaisesThePopFlagForASecond) {
  // A web page: the reader's own pages run no script.
  server.Route("/popup", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><script>"
                                      "window.open('http://127.0.0.1:9/pop');</script></body></html>")}));
  auto form = Start();
  ASSERT_TRUE(form->PopBtnStop->isVisible()) << "pop-ups are blocked by default";
  OpenPageInTab(*form, QString::fromStdString(server.Url("/popup")));
  ASSERT_TRUE(WaitUntil([&] { return form->GraphPanel->isVisible(); }));
  EXPECT_EQ(form->GraphPanel->text(), "Pop");
  EXPECT_EQ(form->PageControl->count(), 2) << "no tab for the pop-up";
  EXPECT_TRUE(WaitUntil([&] { return !form->GraphPanel->isVisible(); }, 3000));
}

TEST_F(MainWindowBrowse, AClickedNewWindowLinkOpensItsPageInATab) {
  server.Route("/page",
               Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>")}));
  folder.Write("links.html", "<html><body><p><a id=\"blank\" target=\"_blank\" href=\"" + server.Url("/page") +
                                 "\">page</a></p></body></html>");
  auto form = Start();
  OpenPageInTab(*form, FileUrl("links.html"));
  ClickElement(form->TabBrowser(), "blank");
  // Probed first (it is no feed), then opened in the one extra tab, as Multiple is off.
  EXPECT_TRUE(
      WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(server.Url("/page")); }));
  EXPECT_EQ(form->PageControl->count(), 2);
  EXPECT_FALSE(form->GraphPanel->isVisible()) << "the user's own click is no pop-up";
}

TEST_F(MainWindowBrowse, AFeedReachedFromATabAsksToSubscribe) {
  server.Route("/feed.xml", Script({Send(kFeedAnswer)}));
  folder.Write("links.html",
               "<html><body><p><a id=\"feed\" href=\"" + server.Url("/feed.xml") + "\">feed</a></p></body></html>");
  DialogAnswers answers;
  answers.Click("No");
  auto form = Start();
  OpenPageInTab(*form, FileUrl("links.html"));
  ClickElement(form->TabBrowser(), "feed");
  ASSERT_TRUE(WaitUntil([&] { return !answers.shown.isEmpty(); }));
  EXPECT_EQ(answers.shown.front(), "Would you like to Subscribe to this Feed?");
}

TEST_F(MainWindowBrowse, SelectingAFeedShowsItsStoredArticles) {
  auto form = Start();
  const std::filesystem::path stored = StoreDailyArticles(*form);
  auto closeIcon = [&] { return form->PageControl->tabBar()->tabButton(0, QTabBar::RightSide); };
  EXPECT_FALSE(closeIcon()->isVisibleTo(form.get())) << "the feed list has nothing to close back to";
  form->SelectNamedNode(*form->SourceView, "Daily");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), Spelled("<FSI>Daily<PDI> : Articles"));
  EXPECT_TRUE(closeIcon()->isVisibleTo(form.get()));
  ASSERT_TRUE(
      WaitUntil([&] { return form->Web1->LocationURL() == QString::fromStdString("file://" + stored.string()); }));
  EXPECT_TRUE(
      WaitUntil([&] { return RunScript(*form->Web1, "document.body.innerText").toString().contains("rather long"); }));
}

// A click on a stored feed shows its article file with one navigation, and the poll is not asked to show it
// again. The engine merges two loads of one address asked for at once, so the reader's requests are counted.
TEST_F(MainWindowBrowse, AClickOnAStoredFeedNavigatesTheFirstTabOnce) {
  auto form = Start();
  const std::filesystem::path stored = StoreDailyArticles(*form);
  QStringList requests;
  form->Web1->OnBeforeNavigate2 = [&, handler = form->Web1->OnBeforeNavigate2](const QString& url, bool& cancel) {
    requests.append(url);
    if (handler) handler(url, cancel);
  };
  form->ShowArticlesSeam = [&, show = form->ShowArticlesSeam](const std::string& url) {
    requests.append(QString::fromStdString("show " + url));
    show(url);
  };
  QSignalSpy finished(form->Web1, &QWebEngineView::loadFinished);
  form->SourceView->expandAll();
  const QRect daily =
      form->SourceView->visualRect(form->SourceView->listModel().IndexOf(NodeNamed(form->SourceView->tree(), "Daily")));
  QTest::mouseClick(form->SourceView->viewport(), Qt::LeftButton, {}, daily.center());
  ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
  QTest::qWait(300);
  EXPECT_EQ(requests.join(" | ").toStdString(), LocalAddress(stored).Text());
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), LocalAddress(stored).Text());
}

// Descriptions with 320-pixel images (one shown, one that cannot be loaded), a table wider than the
// window and a long unbroken word, two to a row on the headline page of an 800-pixel window: nothing
// makes the page wider than the window.
TEST_F(MainWindowBrowse, WideImagesAndTablesOfArticlesFitTheWindow) {
  auto form = Start();
  form->resize(800, 600);
  // A transparent GIF of one pixel, shown 320 pixels wide.
  ReplaceFile(form->state.NewsFolder / "photo.gif",
              std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                          "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          42));
  std::string items;
  for (int i = 1; i <= 4; ++i) {
    const char* image = i % 2 ? "photo.gif" : "missing.jpg";
    items +=
        "<item><title>Story " + std::to_string(i) + "</title><link>http://example.com/" + std::to_string(i) +
        "</link><description>&lt;p&gt;&lt;img src=\"" + image +
        "\" width=\"320\" height=\"240\"&gt;&lt;/p&gt;&lt;table width=\"700\"&gt;&lt;tr&gt;&lt;td&gt;cell&lt;/td&gt;"
        "&lt;td&gt;cell&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;" +
        std::string(120, 'w') + "</description></item>";
  }
  const std::filesystem::path stored = form->state.NewsFolder / Strip("http://wide.example/rss");
  ReplaceFile(stored,
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\n"
              "<rss version=\"2.0\"><channel><title>Wide</title>" +
                  items + "</channel></rss>");
  ASSERT_TRUE(NavigateAndWait(*form->Web1, QString::fromStdString(LocalAddress(stored).Text())));
  const QString measure =
      "(function(){var widest=0;for(var e of document.querySelectorAll('img,table'))"
      "widest=Math.max(widest,e.getBoundingClientRect().right);"
      "return [document.documentElement.scrollWidth,document.documentElement.clientWidth,widest,"
      "document.images[0].naturalWidth];})()";
  const QVariantList sizes = RunScript(*form->Web1, measure).toList();
  ASSERT_EQ(sizes.size(), 4);
  const int window = sizes[1].toInt();
  EXPECT_EQ(sizes[3].toInt(), 1) << "the page shows the first image";
  EXPECT_LT(window, 640) << "two 320-pixel images would not fit side by side";
  EXPECT_LE(sizes[0].toInt(), window) << "the page is wider than the window";
  EXPECT_LE(sizes[2].toDouble(), window) << "an image or table passes the window's edge";
}

// The headline page keeps its places while its images come: where a headline shows on a feed's page once
// the feed's image is in, a click opens it on a page whose image is still on its way.
TEST_F(MainWindowBrowse, AHeadlineOpensWhereItShowsWhileTheFeedsImageComes) {
  const std::string story = server.Url("/story");
  server.Route("/logo.svg", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: image/svg+xml\r\n\r\n"
                                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"88\" height=\"62\"/>")}));
  server.Route("/coming.svg", Script({Hang()}));
  server.Route("/story", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>story</html>")}));
  auto form = Start();
  auto store = [&](const std::string& feed, const std::string& image) {
    const std::filesystem::path stored = form->state.NewsFolder / Strip(feed);
    ReplaceFile(stored,
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                "<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\n"
                "<rss version=\"2.0\"><channel><title>Daily</title><image><url>" +
                    image + "</url><title>Daily</title><link>#</link></image><item><title>Story</title><link>" + story +
                    "</link><pubDate>12/12/2026 10:00:00</pubDate></item></channel></rss>");
    return QString::fromStdString(LocalAddress(stored).Text());
  };
  // The headline's middle, whether the feed's image has arrived and which image it is; nothing before the
  // page is drawn.
  const QString headline =
      "(function(){var a=document.querySelector('td a[href=\"" + QString::fromStdString(story) +
      "\"]');if(!a||!document.images.length||!performance.getEntriesByType('paint').length)return [];"
      "var r=a.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2,document.images[0].complete,"
      "document.images[0].src];})()";
  ASSERT_TRUE(NavigateAndWait(*form->Web1, store("http://in.example/rss", server.Url("/logo.svg"))));
  QVariantList shown;
  ASSERT_TRUE(WaitUntil([&] { return (shown = RunScript(*form->Web1, headline).toList()).size() == 4; }));
  ASSERT_TRUE(shown[2].toBool()) << "the image is in";

  form->Web1->Navigate(store("http://coming.example/rss", server.Url("/coming.svg")));
  QVariantList coming;
  ASSERT_TRUE(WaitUntil([&] {
    coming = RunScript(*form->Web1, headline).toList();
    return coming.size() == 4 && coming[3].toString().endsWith("coming.svg");
  }));
  ASSERT_FALSE(coming[2].toBool()) << "the image is still on its way";
  ClickAt(*form->Web1, QPoint(shown[0].toInt(), shown[1].toInt()));
  ASSERT_TRUE(WaitUntil([&] { return form->PageControl->count() == 2; }))
      << "no tab for a click on the headline's place; the headline is now at " << coming[0].toInt() << ","
      << coming[1].toInt() << ", was at " << shown[0].toInt() << "," << shown[1].toInt();
  EXPECT_TRUE(WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(story); }));
}

// A news folder whose name holds what an address reserves shows its own article file, not the one its
// name would name with "%25" read as an escape.
TEST_F(MainWindowBrowse, ANewsFolderNamedLikeAnEscapeShowsItsOwnArticles) {
  const std::filesystem::path news = folder / "100%25 #1 Z\xC3\xBCrich?";
  const std::filesystem::path decoy = folder / "100% #1 Z\xC3\xBCrich?";
  const std::string file = Strip("http://daily.example/rss");
  std::filesystem::create_directories(news);
  std::filesystem::create_directories(decoy);
  ReplaceFile(news / "clickable.xsl", kClickableSheet);
  ReplaceFile(news / file, ArticleFile("http://example.com/story"));
  ReplaceFile(decoy / file, "<decoy>the wrong file</decoy>");
  folder.Write("wendrel.ini", "[Application]\r\nNewsFolder=" + news.string() + "\r\n");
  auto form = Start();
  ASSERT_EQ(form->state.NewsFolder, news);
  form->SelectNamedNode(*form->SourceView, "Daily");
  auto shown = [&] { return RunScript(*form->Web1, "document.body.innerText").toString(); };
  EXPECT_TRUE(WaitUntil([&] { return shown().contains("rather long"); })) << shown().toStdString();
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), LocalAddress(news / file).Text());
}

TEST_F(MainWindowBrowse, GoShowsAFeedStoredAndAWebPageInATab) {
  server.Route("/feed.xml", Script({Send(FeedAnswer("Found", 3))}));
  server.Route("/page",
               Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>")}));
  server.Route("/short", Script({Send("HTTP/1.0 200 OK\r\n\r\n123456789")}));
  auto form = Start();
  const QString before = form->Web1->LocationURL();

  form->Site->setEditText(QString::fromStdString(server.Url("/short")));
  form->GoBtnClick();
  QTest::qWait(300);
  EXPECT_EQ(form->Web1->LocationURL(), before) << "nine bytes show nothing";
  EXPECT_EQ(form->PageControl->count(), 1);

  form->Site->setEditText(QString::fromStdString(server.Url("/feed.xml")));
  form->GoBtnClick();
  const QString news = QString::fromStdString("file://" + form->state.NewsFolder.string());
  EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL().startsWith(news); }))
      << form->Web1->LocationURL().toStdString();
  // The stored file arrives rendered by the headline sheet.
  EXPECT_TRUE(
      WaitUntil([&] { return RunScript(*form->Web1, "document.body.innerText").toString().contains("Item 3"); }));
  EXPECT_TRUE(WaitUntil([&] { return form->AddBtn->isEnabled(); })) << "the feed shown can be subscribed";
  EXPECT_EQ(form->Site->itemText(0).toStdString(), server.Url("/feed.xml")) << "the address heads the history";
  EXPECT_NE(folder.Read("address.log").find(server.Url("/short")), std::string::npos);

  form->Site->setEditText(QString::fromStdString(server.Url("/page")));
  form->GoBtnClick();
  ASSERT_TRUE(WaitUntil([&] { return form->PageControl->count() == 2; }));
  EXPECT_TRUE(
      WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(server.Url("/page")); }));
}

TEST_F(MainWindowBrowse, SubscribingStoresTheFeedBeforeTheSelectedOne) {
  server.Route("/feed.xml", Script({Send(FeedAnswer("A ]]&gt; \xC3\xA9", 15))}));
  DialogAnswers answers;
  answers.Then([](QDialog& editor) { editor.accept(); });
  auto form = Start();
  const int daily = NodeNamed(form->SourceView->tree(), "Daily");
  form->Subscribe(server.Url("/feed.xml"), daily);
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(A ]]> \xC3\xA9,Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)");
  const std::string list = folder.Read("wendrel.xml");
  EXPECT_NE(list.find("count=\"(15)\""), std::string::npos) << list;
}

// Subscribing to an address that fails says why in its box and in the error log, and writes nothing.
TEST_F(MainWindowBrowse, SubscribingToAClosedPortSaysWhyAndWritesNothing) {
  const std::string listBefore = folder.Read("wendrel.xml");
  DialogAnswers answers;
  answers.Click("OK");
  auto form = Start();
  const std::string address = "http://127.0.0.1:" + std::to_string(net::testpeers::FreeLoopbackPort()) + "/feed.xml";
  form->Subscribe(address, NodeNamed(form->SourceView->tree(), "Daily"));
  const std::string reason = "The address could not be reached: Error 10061: Connection refused";
  ASSERT_EQ(answers.shown.size(), 1);
  EXPECT_EQ(answers.shown.front().toStdString(), "The feed could not be fetched; nothing was added.\n" + reason);
  EXPECT_EQ(folder.Read("wendrel.error.log"),
            "12/12/2026 11:30:05 : Subscribing to " + address + " failed: " + reason + "\n");
  EXPECT_EQ(folder.Read("wendrel.xml"), listBefore);
}

// Qt takes "&" in a caption for a shortcut marker: captions made from feed text keep theirs.
TEST_F(MainWindowBrowse, CaptionsMadeFromFeedTextShowTheirAmpersands) {
  folder.Write("wendrel.xml",
               "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><category><title>News</title><item>"
               "<title>Caf\u00e9 &amp; Cr\u00e8me</title><xmlurl count=\"(0)\" stale=\"0\" period=\"1\">"
               "http://127.0.0.1:1/rss</xmlurl></item></category></channel></rss>");
  auto form = Start();
  form->SelectNamedNode(*form->SourceView, "Caf\u00e9 & Cr\u00e8me");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), Spelled("<FSI>Caf\u00e9 & Cr\u00e8me<PDI> : Articles"));
  EXPECT_EQ(form->PageControl->tabText(0).toStdString(), Spelled("<FSI>Caf\u00e9 && Cr\u00e8me<PDI> : Articles"))
      << "shown with its \"&\"";
  form->OpenLinkInTab(FileUrl("clickable.xsl"), "Z\u00fcrich &amp; Malm\u00f6", false);
  EXPECT_EQ(form->PageControl->tabText(1), "Z\u00fcrich &&amp; Malm\u00f6");
}

// A feed title holding an open right-to-left override turns around nothing of the reader's own. On the list
// page the count stays right of the title. The first tab's caption, as handed to Qt, holds the title between
// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so that " : Articles" is laid out after it, reading on.
TEST_F(MainWindowBrowse, AFeedTitleWithDirectionControlsMovesNeitherItsCountNorTheCaption) {
  const std::string title = Spelled("Bidi<RLO>lmth.exe");
  folder.Write("wendrel.xsl", platform::ReadFileBytes(std::filesystem::path(WENDREL_TEST_SOURCE_DIR) /
                                                      "../../../app/pages/wendrel.xsl"));
  folder.Write("wendrel.xml",
               "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"wendrel.xsl\"?><rss version=\"2.0\">"
               "<channel><category><title>News</title><item><title>" +
                   title +
                   "</title><xmlurl count=\"(7)\" stale=\"0\" period=\"1\">http://127.0.0.1:1/rss</xmlurl>"
                   "</item></category></channel></rss>");
  auto form = Start();
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("wendrel.xml")));
  const QVariantList edges = RunScript(*form->Web1,
                                       "(function(){var e=document.querySelector('.entry');if(!e)return [];"
                                       "return [e.querySelector('a').getBoundingClientRect().right,"
                                       "e.querySelector('.count').getBoundingClientRect().left];})()")
                                 .toList();
  ASSERT_EQ(edges.size(), 2) << RunScript(*form->Web1, "document.body.innerHTML").toString().toStdString();
  EXPECT_GE(edges[1].toDouble(), edges[0].toDouble()) << "the count stands left of the title's end";

  form->SelectNamedNode(*form->SourceView, title);
  const QString caption = form->PageControl->tabText(0);
  EXPECT_EQ(Named(caption.toStdString()), "<FSI>Bidi<RLO>lmth.exe<PDI> : Articles");
  // Laid out left to right as the tab bar lays it out: the letters of "Articles" follow one another, right of
  // every letter of the title.
  QTextLayout layout(caption, form->PageControl->tabBar()->font());
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  const int articles = static_cast<int>(caption.indexOf("Articles"));
  ASSERT_GT(articles, 0);
  qreal titleRight = 0;
  for (int i = 0; i < static_cast<int>(caption.indexOf(" : ")); ++i)
    titleRight = std::max(titleRight, line.cursorToX(i));
  for (int i = articles; i < caption.size(); ++i) {
    EXPECT_GT(line.cursorToX(i), titleRight) << "letter " << i << " of the caption";
    EXPECT_LT(line.cursorToX(i), line.cursorToX(i + 1)) << "letter " << i << " of the caption";
  }
}

// A page that fails says so in its tab, and the tab's caption follows the pages opened inside it.
TEST_F(MainWindowBrowse, ATabSaysWhenItsPageFailsAndItsCaptionFollowsTheTab) {
  server.Route("/gone", Script({Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")}));
  server.Route("/first",
               Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>First "
                            "page</title></head><body><a id=\"next\" href=\"/second\">next</a></body></html>")}));
  server.Route("/second", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Second "
                                       "&amp; last</title></head><body>two</body></html>")}));
  auto form = Start();
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(net::testpeers::FreeLoopbackPort()) + "/";
  for (const std::string& url : {unreachable, server.Url("/gone")}) {
    form->OpenLinkInTab(QString::fromStdString(url), "Results", false);
    TWebBrowser& tab = form->TabBrowser();
    EXPECT_TRUE(WaitUntil([&] {
      return !RunScript(tab, "document.body ? document.body.innerText : ''").toString().trimmed().isEmpty();
    })) << url
        << " shows a blank page";
    EXPECT_FALSE(form->PageControl->tabText(form->PageControl->currentIndex()).isEmpty()) << url;
  }

  form->OpenLinkInTab(QString::fromStdString(server.Url("/first")), "Results", false);
  TWebBrowser& tab = form->TabBrowser();
  const int index = form->PageControl->currentIndex();
  ASSERT_TRUE(WaitUntil([&] { return RunScript(tab, "document.title").toString() == "First page"; }));
  ClickElement(tab, "next");
  EXPECT_TRUE(WaitUntil([&] { return form->PageControl->tabText(index) == "Second && last"; }))
      << form->PageControl->tabText(index).toStdString();
}

// A fresh install: no lists, only the starting lists beside the program. The lists are made from them,
// and every command then has a place to put what it adds.
TEST_F(MainWindowBrowse, AFirstStartMakesTheListsSoEveryCommandWorks) {
  server.Route("/feed.xml", Script({Send(FeedAnswer("Found", 2))}));
  server.Route("/other.xml", Script({Send(FeedAnswer("Other", 1))}));
  for (const char* list : {"wendrel.xml", "topics.xml"}) std::filesystem::remove(folder / list);
  const std::filesystem::path pages = std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / "../../../app/pages";
  for (const char* starting : {"wendrel.start.xml", "topics.start.xml"})
    std::filesystem::copy_file(pages / starting, folder / starting);
  DialogAnswers answers;
  auto form = Start();
  EXPECT_EQ(Shape(form->SourceView->tree()), "News");
  EXPECT_EQ(Shape(form->TopicView->tree()), "Topics");
  EXPECT_EQ(folder.Read("wendrel.xml"), folder.Read("wendrel.start.xml"));

  form->SourceViewEnter();
  form->SourceView->SelectNode(NodeNamed(form->SourceView->tree(), "News"));
  answers.Then([](QDialog& box) {
    box.findChild<QLineEdit*>()->setText("Science");
    ClickMessageBoxButton(box, "OK");
  });
  form->NMAddCategory->trigger();
  EXPECT_EQ(Shape(form->SourceView->tree()), "Science,News");

  form->SourceView->SelectNode(NodeNamed(form->SourceView->tree(), "News"));
  answers.Then([&](QDialog& box) {
    EXPECT_EQ(box.windowTitle(), "Add Feed");
    box.findChild<QLineEdit*>()->setText(QString::fromStdString(server.Url("/feed.xml")));
    ClickMessageBoxButton(box, "OK");
  });
  answers.Then([](QDialog& editor) { editor.accept(); });
  form->NMAddFeed->trigger();
  EXPECT_EQ(Shape(form->SourceView->tree()), "Science,News(Found)");

  form->Site->setEditText(QString::fromStdString(server.Url("/other.xml")));
  answers.Then([](QDialog& picker) {
    auto* categories = picker.findChild<QListWidget*>();
    ASSERT_EQ(categories->count(), 2);
    categories->setCurrentRow(0);
    emit categories->itemClicked(categories->item(0));
  });
  answers.Then([](QDialog& editor) { editor.accept(); });
  form->AddBtnClick();
  EXPECT_EQ(Shape(form->SourceView->tree()), "Science(Other),News(Found)");

  form->TopicViewEnter();
  form->TopicView->SelectNode(NodeNamed(form->TopicView->tree(), "Topics"));
  answers.Then([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>()->setText("storm");
    QTest::keyClick(dialog.findChild<QLineEdit*>(), Qt::Key_Return);
  });
  form->NMAddFeed->trigger();
  EXPECT_EQ(Shape(form->TopicView->tree()), "Topics(storm)");
  EXPECT_NE(folder.Read("topics.xml").find("storm"), std::string::npos);
  EXPECT_TRUE(answers.shown.filter("Please").isEmpty()) << answers.shown.join("|").toStdString();
}

// A list that exists is never replaced by a starting list, and a network client writes none.
TEST_F(MainWindowBrowse, StartingListsNeverReplaceAListNorServeANetworkClient) {
  for (const char* starting : {"wendrel.start.xml", "topics.start.xml"}) folder.Write(starting, "<rss/>");
  std::filesystem::remove(folder / "topics.xml");
  folder.Write("wendrel.ini", "[Application]\r\nNetworkClient=1\r\n");
  auto form = Start();
  EXPECT_EQ(folder.Read("wendrel.xml"), kFeedList);
  EXPECT_FALSE(std::filesystem::exists(folder / "topics.xml"));
  sourceTester.reset();
  form.reset();
  folder.Write("wendrel.ini", "");
  form = Start();
  EXPECT_EQ(folder.Read("wendrel.xml"), kFeedList);
  EXPECT_EQ(folder.Read("topics.xml"), "<rss/>");
}

// The File menu's export and "Create New File" import, with the file dialogs answered.
TEST_F(MainWindowBrowse, AnExportedFeedListImportsAsTheNewFeedList) {
  auto form = Start();
  std::optional<std::filesystem::path> saveAs = folder / "out.opml";
  form->OpmlDialogsSeam = [&] {
    OpmlUi ui;
    ui.showMessage = [](std::string_view message) { ADD_FAILURE() << message; };
    ui.openFile = [&](std::string_view) { return std::optional<std::filesystem::path>(folder / "out.opml"); };
    ui.saveFile = [&](const std::filesystem::path&) { return saveAs; };
    return ui;
  };
  form->MExportOPMLClick();
  ASSERT_NE(folder.Read("out.opml").find("http://cup.example/my feed.xml"), std::string::npos);

  saveAs = std::nullopt;  // cancelled: nothing is written, the list stays
  form->MImportOPMLClick();
  EXPECT_FALSE(std::filesystem::exists(folder / "converted.xml"));
  EXPECT_EQ(form->state.SourceFileName, folder / "wendrel.xml");

  saveAs = folder / "imported.xml";
  form->MImportOPMLClick();
  EXPECT_EQ(form->state.SourceFileName, folder / "imported.xml");
  EXPECT_EQ(Value("Application", "sourcefile"), (folder / "imported.xml").string());
  const std::string shape = Shape(form->SourceView->tree());
  for (const char* feed : {"Daily", "Scores", "Cup"}) EXPECT_NE(shape.find(feed), std::string::npos) << shape;
  EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == FileUrl("imported.xml"); }));
}

// A mailto: link of an article goes to the desktop's mail program with only the fields a message is written from;
// without a mail program the status bar says so. The first tab stays where it was.
TEST_F(MainWindowBrowse, AMailtoLinkGoesToTheMailProgramOrSaysThereIsNone) {
  folder.Write("article.xml", ArticleFile("mailto:ed@example.com?subject=Hello&amp;attach=/etc/passwd"));
  auto form = Start();
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("article.xml")));
  const QString link = "mailto:ed@example.com?subject=Hello";
  {
    MailProgram mail;
    ClickElement(*form->Web1, "i1");
    ASSERT_TRUE(WaitUntil([&] { return !mail.written.isEmpty(); }));
    EXPECT_EQ(mail.written, QStringList{link});
    EXPECT_TRUE(WaitUntil([&] { return form->BrowserStatusPanel->text() == "Handed to the mail program: " + link; }))
        << form->BrowserStatusPanel->text().toStdString();
  }
  QObject noProgram;  // a handler that cannot take the link, as when no mail program is set up
  QDesktopServices::setUrlHandler("mailto", &noProgram, "missing");
  ClickElement(*form->Web1, "i1");
  EXPECT_TRUE(WaitUntil([&] { return form->BrowserStatusPanel->text() == Q(kNoMailProgramText) + link; }))
      << form->BrowserStatusPanel->text().toStdString();
  QDesktopServices::unsetUrlHandler("mailto");
  EXPECT_EQ(form->Web1->LocationURL(), FileUrl("article.xml"));
  EXPECT_EQ(form->PageControl->count(), 1);
}

// Help Topics shows the help page on the first tab under a caption of its own, so that the Edit menu acts on the
// feed tree, not on the topic tree of the search shown before; the Topics tree's menu shows the topic list its
// caption then names, and the feed tree's leaves the help page.
TEST_F(MainWindowBrowse, HelpAndTheTreesCaptionWhatTheFirstTabShows) {
  auto form = Start();
  form->SetFirstTab("Search Results for: linux", 5);
  form->OpenLinkInTab(FileUrl("wendrel.xml"), "Page", false);
  form->MHelpTopicsClick();
  EXPECT_EQ(form->PageControl->currentIndex(), 0);
  EXPECT_EQ(form->FirstTabCaption(), "Help Topics");
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), HelpPage(folder.path()).Text());
  form->NavPopupPopup();
  EXPECT_EQ(form->NMEdit->text(), "Edit Feed");

  // A right-click on a tree, as the window system delivers it: the click, then the request for the menu.
  auto rightClick = [&](ListTreeView& tree, const std::string& node) {
    const QPoint at = tree.visualRect(tree.listModel().IndexOf(NodeNamed(tree.tree(), node))).center();
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree.viewport(), &menu);
    EXPECT_TRUE(form->NavPopup->isVisible());
    form->NavPopup->hide();
  };
  rightClick(*form->SourceView, "Daily");
  EXPECT_EQ(form->FirstTabCaption(), "Help Topics") << "the feed tree's own page stays";
  EXPECT_EQ(form->NMEdit->text(), "Edit Feed");
  rightClick(*form->TopicView, "Linux");
  EXPECT_EQ(form->FirstTabCaption(), " : Topics : ");
  EXPECT_EQ(form->Web1->LocationURL(), FileUrl("topics.xml"));
  EXPECT_EQ(form->NMEdit->text(), "Edit Topic");
}

TEST_F(MainWindowBrowse, HelpTopicsShowsTheHelpPageBesideTheProgram) {
  // The program lies apart from the settings, as when its folder cannot be written.
  const std::filesystem::path program = folder / "program";
  std::filesystem::create_directory(program);
  std::filesystem::copy_file(std::filesystem::path(WENDREL_TEST_SOURCE_DIR) / "../../../app/pages/help.html",
                             program / "help.html");
  auto form = std::make_unique<TForm1>(loop, ReaderEnvironment{folder.path(), program / "wendrel", clock, zone});
  const QString help = QString::fromStdString(HelpPage(program).Text());

  form->MHelpTopicsClick();
  ASSERT_TRUE(WaitUntil([&] { return RunScript(*form->Web1, "document.title").toString() == "Wendrel Help"; }))
      << form->Web1->LocationURL().toStdString();
  EXPECT_EQ(form->Web1->LocationURL(), help);
  const QString text = RunScript(*form->Web1, "document.body.innerText").toString();
  for (const char* part : {"File", "Edit", "Update", "Search", "Setup", "Help", "wendrel.ini", "Sites"})
    EXPECT_TRUE(text.contains(part)) << part;

  // Without the project's address the other two Help commands lead there too, not nowhere.
  if (*ProjectAddress() == '\0') {
    form->Web1->Navigate(FileUrl("wendrel.xml"));
    form->MBugReportClick();
    EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == help; }));
  }
}

TEST_F(MainWindowBrowse, TheSearchDialogSearchesTheStoredHeadlinesAndKeepsThePhrase) {
  auto form = Start();
  std::filesystem::create_directories(form->state.NewsFolder);
  ReplaceFile(
      form->state.NewsFolder / Strip("http://daily.example/rss"),
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\" ?>\n"
      "<rss version=\"2.0\"><channel><title>Daily</title>"
      "<item><title>AT&amp;T &lt;b&gt; buys</title><description>d</description><link>http://d/1</link>"
      "<pubDate>12/12/2026 09:00:00</pubDate><age>1 hour old</age><foundDate>12/12/2026 09:00:00</foundDate></item>"
      "<item><title>Other news</title><description>d</description><link>http://d/2</link>"
      "<pubDate>12/12/2026 09:00:00</pubDate><age>1 hour old</age><foundDate>12/12/2026 09:00:00</foundDate></item>"
      "</channel></rss>");
  DialogAnswers answers;
  answers.Then([](QDialog& dialog) {
    auto& search = dynamic_cast<TLocalSearchForm&>(dialog);
    EXPECT_EQ(search.size(), QSize(501, 175));
    EXPECT_EQ(search.Select->checkedId(), TLocalSearchForm::kAgeItem);
    search.PhraseEdit->setEditText("AT&T <b>");
    EXPECT_EQ(search.Select->checkedId(), TLocalSearchForm::kPhraseItem) << "typing a phrase chooses the phrase search";
    search.FilterBtn->click();
  });
  form->LocalSearchBtnClick();
  EXPECT_EQ(folder.Read("search.log"), "AT&T <b>\r\n");
  EXPECT_EQ(form->FirstTabCaption(), "Search Results for: at&t <b>");
  EXPECT_EQ(form->windowTitle(), "Wendrel");
  ASSERT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == FileUrl("localsearch.xml"); }));
  EXPECT_TRUE(WaitUntil([&] { return RunScript(*form->Web1, "document.body.innerText").toString().contains("buys"); }))
      << RunScript(*form->Web1, "document.body.innerText").toString().toStdString();
  EXPECT_FALSE(RunScript(*form->Web1, "document.body.innerText").toString().contains("Other news"));
}

// After an edit the first tab shows what the tree selects: deleting a feed shows the neighbour the tree
// moves to, and the deleted feed's page never comes back under the neighbour's name.
TEST_F(MainWindowBrowse, DeletingAFeedShowsTheNeighbourTheTreeSelects) {
  auto form = Start();
  form->ShowArticlesSeam = nullptr;  // the stored articles only, no fetch of fresh ones
  std::filesystem::create_directories(form->state.NewsFolder);
  ReplaceFile(form->state.NewsFolder / "clickable.xsl", kClickableSheet);
  const std::filesystem::path daily = form->state.NewsFolder / Strip("http://daily.example/rss");
  ReplaceFile(daily, ArticleFile("http://example.com/1", "The daily story"));
  ReplaceFile(form->state.NewsFolder / Strip("http://evening.example/rss"),
              ArticleFile("http://example.com/2", "The evening story"));
  auto shown = [&] { return RunScript(*form->Web1, "document.body ? document.body.innerText : ''").toString(); };
  form->SelectNamedNode(*form->SourceView, "Evening");
  ASSERT_TRUE(WaitUntil([&] { return shown().contains("evening story"); })) << shown().toStdString();

  DialogAnswers answers;
  answers.Click("Yes");
  form->NMDelete->trigger();
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Sport(Scores,World(Cup))),Tech(Daily)");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), Spelled("<FSI>Daily<PDI> : Articles"));
  EXPECT_EQ(form->Site->currentText().toStdString(), "http://daily.example/rss");
  EXPECT_TRUE(WaitUntil([&] { return shown().contains("daily story"); })) << shown().toStdString();
  QTest::qWait(500);
  EXPECT_TRUE(shown().contains("daily story")) << shown().toStdString();
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), LocalAddress(daily).Text());
}

// Go on a feed whose address looks like no feed file (the usual blog addresses) shows it on the first tab
// under its title, with its address in the box and the subscribe button lit.
TEST_F(MainWindowBrowse, GoOnABlogFeedAddressNamesItAndLightsSubscribe) {
  const std::string paths[] = {"/feed", "/index.php?type=rss2", "/?feed=rss2"};
  for (const std::string& path : paths) server.Route(path, Script({Send(FeedAnswer("Blog " + path, 2))}));
  auto form = Start();
  for (const std::string& path : paths) {
    form->ShrinkBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return !form->AddBtn->isEnabled(); })) << "the feed list cannot be subscribed";
    const QString url = QString::fromStdString(server.Url(path));
    form->Site->setEditText(url);
    form->GoBtnClick();
    EXPECT_EQ(form->FirstTabCaption().toStdString(), Spelled("<FSI>Blog " + path + "<PDI> : Articles"));
    EXPECT_EQ(form->Site->currentText(), url);
    const QString stored = Q(LocalAddress(form->state.NewsFolder / Strip(url.toStdString())).Text());
    EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == stored; })) << path;
    EXPECT_TRUE(WaitUntil([&] { return form->AddBtn->isEnabled(); })) << path << " cannot be subscribed";
  }
}

// Closing all tabs brings the first tab back with its own address in the box: the feed's it shows, none
// for the feed list.
TEST_F(MainWindowBrowse, CloseAllTabsBringsBackTheFirstTabsAddress) {
  server.Route("/feed", Script({Send(FeedAnswer("Blog", 1))}));
  server.Route("*", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>")}));
  auto form = Start();
  const QString feed = QString::fromStdString(server.Url("/feed"));
  form->Site->setEditText(feed);
  form->GoBtnClick();
  const QString page = QString::fromStdString(server.Url("/page"));
  for (const QString& expected : {feed, QString()}) {
    form->OpenLinkInTab(page, "Page", false);
    form->OpenLinkInTab(page, "Page", false);
    ASSERT_TRUE(WaitUntil([&] { return form->Site->currentText() == page; }));
    form->CloseAllTabsBtnClick();
    EXPECT_EQ(form->PageControl->count(), 1);
    EXPECT_EQ(form->Site->currentText(), expected);
    EXPECT_EQ(form->FirstTabCaption().toStdString(),
              expected.isEmpty() ? " : Feeds : " : Spelled("<FSI>Blog<PDI> : Articles"));
    form->ShrinkBtnClick();
  }
}

}  // namespace
}  // namespace wendrel::app::testing

#include "main_window_browse_test.moc"
