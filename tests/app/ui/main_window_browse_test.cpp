#include <string>

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "app/ui/web_browser.h"
#include "tests/app/ui/browser_driver.h"
#include "tests/app/ui/reader_fixture.h"
#include "tests/net/peers.h"

namespace wendrel::app::testing {
namespace {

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

std::string ArticleFile(const std::string& link) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"clickable.xsl\"?>\n"
         "<rss version=\"2.0\"><channel><title>Daily</title>"
         "<item><title>A story with a rather long title</title><description>Text</description><link>" + link +
         "</link></item></channel></rss>";
}

constexpr char kFeedAnswer[] =
    "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n"
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Found</title>"
    "<item><title>One</title><link>http://example.com/1</link></item></channel></rss>";

class MainWindowBrowse : public ReaderFixture {
 protected:
  MainWindowBrowse() { folder.Write("clickable.xsl", kClickableSheet); }

  QString FileUrl(const std::string& name) const { return QString::fromStdString("file://" + (folder / name).string()); }
  // Opens an own test page in an extra tab, as a followed link would open a web page.
  void OpenPageInTab(TForm1& form, const std::string& name) {
    form.OpenLinkInTab(FileUrl(name), "Page", false);
    QSignalSpy tabLoaded(&form.TabBrowser(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(tabLoaded.wait(15000));
  }

  ScriptedHttpServer server;
};

TEST_F(MainWindowBrowse, AClickedItemOpensATabNamedByItsTitle) {
  folder.Write("article.xml", ArticleFile(server.Url("/story")));
  server.Route("/story", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>story</body></html>")}));
  auto form = Start();
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl("article.xml")));
  ClickElement(*form->Web1, "i1");
  ASSERT_TRUE(WaitUntil([&] { return form->PageControl->count() == 2; }));
  EXPECT_EQ(form->PageControl->tabText(1), "A story with a rathe...");
  EXPECT_EQ(form->PageControl->currentIndex(), 1);
  EXPECT_TRUE(WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(server.Url("/story")); }));
  EXPECT_TRUE(form->BackBtn->isVisible());

  form->CloseTabBtnClick();
  EXPECT_EQ(form->PageControl->count(), 1);
  EXPECT_EQ(&form->TabBrowser(), form->ActiveTabBrowser) << "the closed tab's browser is no longer used";
  EXPECT_FALSE(form->BackBtn->isVisible());
}

TEST_F(MainWindowBrowse, ABlockedScriptPopUpRaisesThePopFlagForASecond) {
  folder.Write("popup.html", "<html><body><script>window.open('http://127.0.0.1:9/pop');</script></body></html>");
  auto form = Start();
  ASSERT_TRUE(form->PopBtnStop->isVisible()) << "pop-ups are blocked by default";
  OpenPageInTab(*form, "popup.html");
  ASSERT_TRUE(WaitUntil([&] { return form->GraphPanel->isVisible(); }));
  EXPECT_EQ(form->GraphPanel->text(), "Pop");
  EXPECT_EQ(form->PageControl->count(), 2) << "no tab for the pop-up";
  EXPECT_TRUE(WaitUntil([&] { return !form->GraphPanel->isVisible(); }, 3000));
}

TEST_F(MainWindowBrowse, AClickedNewWindowLinkOpensItsPageInATab) {
  server.Route("/page", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>page</body></html>")}));
  folder.Write("links.html", "<html><body><p><a id=\"blank\" target=\"_blank\" href=\"" + server.Url("/page") +
                                 "\">page</a></p></body></html>");
  auto form = Start();
  OpenPageInTab(*form, "links.html");
  ClickElement(form->TabBrowser(), "blank");
  // Probed first (it is no feed), then opened in the one extra tab, as Multiple is off.
  EXPECT_TRUE(WaitUntil([&] { return form->TabBrowser().LocationURL() == QString::fromStdString(server.Url("/page")); }));
  EXPECT_EQ(form->PageControl->count(), 2);
  EXPECT_FALSE(form->GraphPanel->isVisible()) << "the user's own click is no pop-up";
}

TEST_F(MainWindowBrowse, AFeedReachedFromATabAsksToSubscribe) {
  server.Route("/feed.xml", Script({Send(kFeedAnswer)}));
  folder.Write("links.html", "<html><body><p><a id=\"feed\" href=\"" + server.Url("/feed.xml") + "\">feed</a></p></body></html>");
  DialogAnswers answers;
  answers.Click("No");
  auto form = Start();
  OpenPageInTab(*form, "links.html");
  ClickElement(form->TabBrowser(), "feed");
  ASSERT_TRUE(WaitUntil([&] { return !answers.shown.isEmpty(); }));
  EXPECT_EQ(answers.shown.front(), "Would you like to Subscribe to this Feed?");
}

}  // namespace
}  // namespace wendrel::app::testing
