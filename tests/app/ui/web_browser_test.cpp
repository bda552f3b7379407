/*
 * Tests TWebBrowser in its two roles, own pages and web pages. The fixture writes a feed, its
 * stylesheet and a one-pixel image into a temporary folder, makes that the only local-page folder,
 * and clears the folder list on teardown. The tests cover XML rendered through a stylesheet
 * without its scripts, files outside the own folders, a render overtaken by a later navigation,
 * web pages reaching for the reader's files, navigation and new-window hooks, unknown schemes, and
 * zoom. Each browser is shown at a fixed size before use; the driver helpers navigate, run
 * scripts, click elements and wait on the engine.
 */
#include "app/ui/web_browser.h"
#include "app/store/file_replace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>

#include "app/store/local_address.h"
#include "app/ui/page_scheme.h"
#include "tests/app/ui/browser_driver.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {

// Stands where the desktop would open an address.
class DesktopSink : public QObject {
  Q_OBJECT
 public slots:
  // The slot name matches the one given to QDesktopServices::setUrlHandler; each URL the desktop
  // would have opened is recorded.
  void open(const QUrl& url) { opened << url.toString(); }

 public:
  // Stays empty when no link was passed on to the desktop.
  QStringList opened;
};

namespace {

using testing::ClickElement;
using testing::NavigateAndWait;
using testing::RunScript;
using testing::WaitUntil;

// The script would turn the paragraph's text from "static" into "ran", so a "static" text shows no
// script ran; the image is a relative link beside the feed.
constexpr char kScriptedSheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<html><head><title><xsl:value-of select="rss/channel/title"/></title></head><body>
<p id="t">static</p><img id="icon" src="icon.gif"/>
<script>document.getElementById('t').textContent = 'ran';</script>
<xsl:for-each select="rss/channel/item"><p><a href="{link}"><xsl:value-of select="title"/></a></p></xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>)";

// The processing instruction names the stylesheet above, which turns the channel title into the
// page title.
constexpr char kFeed[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<?xml-stylesheet type="text/xsl" href="headlines.xsl"?>
<rss version="2.0"><channel><title>My Feed</title>
<item><title>First</title><link>http://example.com/1</link></item>
</channel></rss>)";

class WebBrowser : public ::testing::Test {
 protected:
  WebBrowser() {
    // Only this folder's files may be served to own pages.
    TWebBrowser::LocalPages().SetFolders({own.path()});
    own.Write("headlines.xsl", kScriptedSheet);
    own.Write("feed.xml", kFeed);
    // The smallest GIF: one transparent pixel.
    own.Write("icon.gif",
              std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!"
                          "\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43));
  }
  // Clears the folders so that no later test sees this one's temporary folder.
  ~WebBrowser() override { TWebBrowser::LocalPages().SetFolders({}); }

  // Each browser is sized and shown so that the engine lays out and loads its page.
  std::unique_ptr<TWebBrowser> Shown(BrowserRole role) {
    auto browser = std::make_unique<TWebBrowser>(role);
    browser->resize(800, 600);
    browser->show();
    return browser;
  }
  QString FileUrl(const std::string& name) const { return QString::fromStdString("file://" + (own / name).string()); }
  // Lets the engine act on whatever was started; nothing is expected to arrive.
  static void Settle() { QTest::qWait(700); }

  testsupport::TempFolder own;
};

TEST_F(WebBrowser, ShowsAnOwnXmlPageRenderedAndRunsNoScriptOfIt) {
  for (BrowserRole role : {BrowserRole::OwnPages, BrowserRole::WebPages}) {
    SCOPED_TRACE(role == BrowserRole::OwnPages ? "own pages" : "web pages");
    auto browser = Shown(role);
    // A browser that has navigated nowhere reports an empty location.
    EXPECT_EQ(browser->LocationURL(), "");
    ASSERT_TRUE(NavigateAndWait(*browser, FileUrl("feed.xml")));
    EXPECT_EQ(browser->LocationURL(), FileUrl("feed.xml"));
    EXPECT_EQ(browser->title(), "My Feed");
    EXPECT_EQ(RunScript(*browser, "document.getElementById('t').textContent").toString(), "static");
    // A natural width of 1 means the image beside the feed was loaded.
    EXPECT_TRUE(WaitUntil([&] {
      return RunScript(*browser, "document.getElementById('icon').naturalWidth").toInt() == 1;
    })) << "the page's own images show";
    bool hasText = false, isXml = true, read = false;
    // isXml starts true, so a false result shows the callback found the rendered HTML rather than
    // the raw XML.
    browser->ReadPage([&](bool text, bool xml) { hasText = text, isXml = xml, read = true; });
    ASSERT_TRUE(WaitUntil([&] { return read; }));
    EXPECT_TRUE(hasText);
    EXPECT_FALSE(isXml);
  }
}

TEST_F(WebBrowser, ServesNoFileOutsideTheOwnFolders) {
  // The sibling folder's path starts with the own folder's path, so a check by string prefix alone
  // would let it through.
  const std::filesystem::path elsewhere = own.path().string() + "-elsewhere";
  std::filesystem::create_directories(elsewhere);
  ReplaceFile(elsewhere / "secret.html", "<html><body>hidden words</body></html>");
  // A link inside the own folder leads out of it: it serves nothing either.
  std::filesystem::create_symlink(elsewhere / "secret.html", own / "linked.html");
  auto browser = Shown(BrowserRole::OwnPages);
  for (const std::filesystem::path& file : {elsewhere / "secret.html", own / "linked.html"}) {
    SCOPED_TRACE(file.string());
    // Whether the navigation succeeds is not checked; only that the hidden words never show.
    NavigateAndWait(*browser, QString::fromStdString("file://" + file.string()));
    EXPECT_FALSE(
        RunScript(*browser, "document.body ? document.body.textContent : ''").toString().contains("hidden words"));
  }
  // The sibling folder is outside the temporary folder, so it is removed by hand.
  std::filesystem::remove_all(elsewhere);
}

// A long page renders beside the window; one the browser has left meanwhile is dropped quietly.
TEST_F(WebBrowser, APageLeftWhileItRendersIsDropped) {
  std::string feed =
      "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"headlines.xsl\"?>"
      "<rss version=\"2.0\"><channel><title>Long</title>";
  // Twenty thousand items make this page slow to render.
  for (int i = 0; i < 20000; ++i) feed += "<item><title>t</title><link>http://example.com/</link></item>";
  own.Write("long.xml", feed + "</channel></rss>");
  auto browser = Shown(BrowserRole::OwnPages);
  // Not waited for: the next navigation starts while this one still renders.
  browser->Navigate(FileUrl("long.xml"));
  ASSERT_TRUE(NavigateAndWait(*browser, FileUrl("feed.xml")));
  Settle();
  // The long page's late result must not replace the feed that was navigated to after it.
  EXPECT_EQ(browser->title(), "My Feed");
}

TEST_F(WebBrowser, AWebPageCannotLoadTheReadersFiles) {
  net::testpeers::ScriptedHttpServer server;
  // The image points at the reader's own file through the local scheme.
  const std::string icon = LocalSchemeUrl(LocalAddress(own / "icon.gif")).toString().toStdString();
  server.Route("/page", net::testpeers::Script({net::testpeers::Send(
                            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><img id=\"icon\" src=\"" +
                            icon + "\"></body></html>")}));
  auto browser = Shown(BrowserRole::WebPages);
  ASSERT_TRUE(NavigateAndWait(*browser, QString::fromStdString(server.Url("/page"))));
  Settle();
  // A natural width of 0 means the image was never loaded into the web page.
  EXPECT_EQ(RunScript(*browser, "document.getElementById('icon').naturalWidth").toInt(), 0);
}

TEST_F(WebBrowser, AnOwnPageMovesOnlyWhenTheReaderOrTheUserMovesIt) {
  // The page tries to move itself by a refresh, a frame and a form, all to a port on loopback, and
  // also carries a link whose address is a feed name.
  own.Write("page.html",
            "<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://127.0.0.1:1/refresh\"></head><body>"
            "<iframe src=\"http://127.0.0.1:1/frame\"></iframe>"
            "<form id=\"f\" action=\"http://127.0.0.1:1/form\"></form>"
            "<p><a id=\"feed\" href=\"||My Feed||\">My Feed</a></p></body></html>");
  auto browser = Shown(BrowserRole::OwnPages);
  std::vector<std::string> asked;
  // Records each decoded request and lets only file: addresses go ahead.
  browser->OnBeforeNavigate2 = [&](const QString& url, bool& cancel) {
    asked.push_back(PercentDecoded(url.toStdString()));
    cancel = !url.startsWith("file:");
  };
  ASSERT_TRUE(NavigateAndWait(*browser, FileUrl("page.html")));
  RunScript(*browser, "document.getElementById('f').submit()");
  Settle();
  // Only the first load reached the handler: the refresh, the frame and the submitted form did
  // not.
  ASSERT_EQ(asked, std::vector<std::string>{"file://" + (own / "page.html").string()});
  ClickElement(*browser, "feed");
  ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; }));
  // The link resolves to a file path inside the own folder, which the handler receives decoded.
  EXPECT_EQ(asked[1], "file://" + (own / "||My Feed||").string());
  // After the link is followed the browser still shows the same page.
  EXPECT_EQ(browser->LocationURL(), FileUrl("page.html"));
}

TEST_F(WebBrowser, LinksToUnknownSchemesAndLocalFilesReachNeitherTheDesktopNorThePage) {
  DesktopSink sink;
  // Routing both schemes to the sink makes any hand-off to the desktop visible.
  QDesktopServices::setUrlHandler("foo", &sink, "open");
  QDesktopServices::setUrlHandler("file", &sink, "open");
  own.Write("links.html",
            "<html><body><p><a id=\"foo\" href=\"foo:bar\">foo</a></p>"
            "<p><a id=\"file\" href=\"file:///etc/hostname\">file</a></p></body></html>");
  auto browser = Shown(BrowserRole::WebPages);
  std::vector<std::string> asked;
  // Records without cancelling, so the handler itself blocks nothing here.
  browser->OnBeforeNavigate2 = [&](const QString& url, bool&) { asked.push_back(url.toStdString()); };
  ASSERT_TRUE(NavigateAndWait(*browser, FileUrl("links.html")));
  for (const char* id : {"foo", "file"}) {
    SCOPED_TRACE(id);
    ClickElement(*browser, id);
    Settle();
    EXPECT_EQ(browser->LocationURL(), FileUrl("links.html"));
  }
  QDesktopServices::unsetUrlHandler("foo");
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_TRUE(sink.opened.isEmpty()) << sink.opened.join(' ').toStdString();
  // The single entry is the NavigateAndWait load of links.html.
  EXPECT_EQ(asked.size(), 1u) << "only the reader's own navigation reaches the handler";
}

TEST_F(WebBrowser, NewWindowsTellWhetherTheUserAskedForThem) {
  // A web page: the reader's own pages run no script.
  net::testpeers::ScriptedHttpServer server;
  // On load the page opens a window by script; its link opens one only when clicked.
  server.Route("/popups", net::testpeers::Script({net::testpeers::Send(
                              "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                              "<html><body><p><a id=\"blank\" href=\"about:blank#clicked\" target=\"_blank\">new</a>"
                              "</p><script>window.open('about:blank#script');</script></body></html>")}));
  auto browser = Shown(BrowserRole::WebPages);
  // The browser a user-asked window is sent into.
  auto tab = Shown(BrowserRole::WebPages);
  std::vector<std::pair<std::string, bool>> asked;
  // Only user-asked windows are given a target; the script's window is left without one.
  browser->OnNewWindow2 = [&](const QString& url, bool userInitiated, TWebBrowser*& openIn) {
    asked.emplace_back(url.toStdString(), userInitiated);
    if (userInitiated) openIn = tab.get();
  };
  ASSERT_TRUE(NavigateAndWait(*browser, QString::fromStdString(server.Url("/popups"))));
  ASSERT_TRUE(WaitUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked[0], std::make_pair(std::string("about:blank#script"), false));
  ClickElement(*browser, "blank");
  ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; }));
  EXPECT_EQ(asked[1], std::make_pair(std::string("about:blank#clicked"), true));
  // The clicked link loads in the given tab.
  EXPECT_TRUE(WaitUntil([&] { return tab->LocationURL() == "about:blank#clicked"; }))
      << tab->LocationURL().toStdString();
}

TEST_F(WebBrowser, ZeroZoomIsTheNaturalSize) {
  auto browser = Shown(BrowserRole::OwnPages);
  browser->SetZoom(1.5);
  EXPECT_DOUBLE_EQ(browser->zoomFactor(), 1.5);
  // A zoom of 0 means the natural size, a factor of 1.
  browser->SetZoom(0);
  EXPECT_DOUBLE_EQ(browser->zoomFactor(), 1.0);
}

}  // namespace
}  // namespace wendrel::app

#include "web_browser_test.moc"
