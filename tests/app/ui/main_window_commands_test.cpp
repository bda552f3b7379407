/*
 * Tests that drive the reader's main window through its menu commands and buttons, with a scripted
 * loopback HTTP server answering feed searches and subscriptions. Each test starts the window
 * through the fixture and sets its state. It queues dialog answers in `DialogAnswers` in the order
 * the dialogs will appear, then triggers a command and checks requests, files, captions and
 * widgets. `WidgetStates` and `EnabledProbe` watch widget events so the order of lamp and button
 * changes can be compared as one string. `ListFileMenus` adds a recording file-dialog UI, which
 * each of its tests must hook in with `Answer` before the first menu command.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/browse/address_bar.h"
#include "app/feed/local_file_names.h"
#include "app/poll/poll_cycle.h"
#include "app/store/local_address.h"
#include "app/store/opml_import.h"
#include "app/ui/busy_frame.h"
#include "app/ui/local_search_form.h"
#include "app/ui/qt_text.h"
#include "app/ui/web_browser.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/store/recording_opml_ui.h"
#include "tests/app/ui/browser_driver.h"
#include "tests/app/ui/reader_fixture.h"
#include "tests/net/peers.h"

namespace wendrel::app::testing {
namespace {

using net::testpeers::Script;
using net::testpeers::ScriptedHttpServer;
using net::testpeers::Send;

// The address the reader shows a local file at.
QString FileUrl(const std::filesystem::path& file) { return Q(LocalAddress(file).Text()); }

// The menu bar's command with this text, in whichever menu it sits.
QAction* MenuCommand(TForm1& form, const QString& text) {
  // findChildren searches recursively, so commands inside submenus are found too; when two actions
  // share the text, the first in child order wins.
  for (QAction* action : form.menuBar()->findChildren<QAction*>())
    if (action->text() == text) return action;
  // ADD_FAILURE marks the test failed but lets it run on, and the caller gets nullptr.
  ADD_FAILURE() << "no menu command " << text.toStdString();
  return nullptr;
}

// Writes down, in order, when a widget is shown, hidden, dimmed (disabled) or lit (enabled).
class WidgetStates : public QObject {
 public:
  // Remembers the name to log for this widget and routes its events through this object's filter.
  void Watch(QWidget& widget, const std::string& name) {
    names_[&widget] = name;
    widget.installEventFilter(this);
  }
  // Every entry ends in ", ", so tests compare the whole string, trailing separator included.
  std::string log;

 protected:
  // Only Show, Hide and EnabledChange are written down; returning false lets the widget handle
  // every event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter is installed only on watched widgets, so the name lookup always finds the name
    // given to Watch.
    auto* widget = static_cast<QWidget*>(watched);
    const std::string& name = names_[widget];
    switch (event->type()) {
      case QEvent::Show: log += name + " shown, "; break;
      case QEvent::Hide: log += name + " hidden, "; break;
      // EnabledChange arrives after the state has changed, so isEnabled already tells the new
      // state.
      case QEvent::EnabledChange: log += name + (widget->isEnabled() ? " lit, " : " dimmed, "); break;
      default: break;
    }
    return false;
  }

 private:
  // Keyed by the watched widget; the map holds names only and owns no widget.
  std::map<QObject*, std::string> names_;
};

// Runs a check whenever the widget is enabled or disabled.
class EnabledProbe : public QObject {
 public:
  // The check is stored and run from the widget's event filter for as long as this probe lives.
  EnabledProbe(QWidget& widget, std::function<void()> check) : check_(std::move(check)) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Runs on both enabling and disabling, so a probe sees one call per change.
    if (event->type() == QEvent::EnabledChange) check_();
    return false;
  }

 private:
  std::function<void()> check_;
};

// Answers an input box with the text.
std::function<void(QDialog&)> Type(const QString& text) {
  // The text is captured by value, so the returned answer stays valid after Type returns.
  return [text](QDialog& box) {
    // Fills the first line edit found in the box, then presses its OK button.
    box.findChild<QLineEdit*>()->setText(text);
    EXPECT_TRUE(ClickMessageBoxButton(box, "OK"));
  };
}

// A full HTTP/1.0 answer with no Content-Length, so the body runs to the end of the connection;
// its feed holds a single item.
std::string SearchAnswer() {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Found feeds</title>"
         "<link>http://search.example/</link><description>d</description>"
         "<item><title>Linux Weekly</title><link>http://lwn.example/rss</link><description>d</description></item>"
         "</channel></rss>";
}

// Each test gets its own scripted server; the folder, the Start call and the dialog machinery come
// from ReaderFixture.
class MainWindowCommands : public ReaderFixture {
 protected:
  ScriptedHttpServer server;
};

TEST_F(MainWindowCommands, FeedSearchShowsTheServiceAnswerAsAFeedAndTheLampWhileItWorks) {
  // The "*" route answers every path with the same script.
  server.Route("*", Script({Send(SearchAnswer())}));
  auto form = Start();
  // The typed topic replaces the template's "|||": "linux & bsd" goes out as "linux%20%26%20bsd",
  // as the request line below shows.
  form->state.Setup.FeedEngineTemplate = server.Url("/find?q=|||&n=10");
  ASSERT_TRUE(form->SearchTopicBtn->isVisibleTo(form.get()));
  EXPECT_EQ(form->SearchTopicBtn->toolTip(), "Click to Search for Feeds on a Topic");
  WidgetStates states;
  states.Watch(*form->SearchTopicBtn, "button");
  states.Watch(*form->SearchingLED, "lamp");
  DialogAnswers answers;
  answers.Then(Type("linux & bsd"));

  MenuCommand(*form, "Search for Feeds on a specific Topic")->trigger();
  // Exactly one input box is expected for the one search.
  ASSERT_EQ(answers.shown.size(), 1);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the request line, up to the first CRLF, is compared; blanks become %20 and "&" becomes
  // %26, so the topic cannot split the query.
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /find?q=linux%20%26%20bsd&n=10 HTTP/1.0");
  EXPECT_NE(requests[0].find("\r\nUser-Agent: MSIE/6.0 (compatible)\r\n"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("\r\nPragma: no-cache\r\n"), std::string::npos) << requests[0];
  // Expected order: the lamp dims first, the button gives way to the lamp during the fetch, then
  // the lamp goes and the button returns.
  EXPECT_EQ(states.log, "lamp dimmed, button hidden, lamp shown, lamp hidden, lamp lit, button shown, ");

  // The article file is named as the fetch names it, with the "%20"s of the address as blanks.
  const std::filesystem::path stored = form->state.NewsFolder / Strip(server.Url("/find?q=linux %26 bsd&n=10"));
  // Navigation is asynchronous, so the address is polled rather than read at once.
  EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == FileUrl(stored); }))
      << form->Web1->LocationURL().toStdString();
  EXPECT_TRUE(WaitUntil([&] {
    return RunScript(*form->Web1, "document.body.innerText").toString().contains("Linux Weekly");
  })) << RunScript(*form->Web1, "document.body.innerText").toString().toStdString();
  // The first tab and the address box name what it shows.
  const std::string address = server.Url("/find?q=linux%20%26%20bsd&n=10");
  // The caption puts the found feed's title before " : Articles".
  EXPECT_EQ(testing::Named(form->FirstTabCaption().toStdString()), "<FSI>Found feeds<PDI> : Articles");
  EXPECT_EQ(form->Site->currentText().toStdString(), address);

  // The same topic again shows what is stored, with no new request; the button brings the box too.
  form->SelectNamedNode(*form->SourceView, "Daily");
  answers.Then(Type("linux & bsd"));
  QTest::mouseClick(form->SearchTopicBtn, Qt::LeftButton);
  // Still one request: the stored file of the first search is shown again.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), FileUrl(stored).toStdString());
  EXPECT_EQ(testing::Named(form->FirstTabCaption().toStdString()), "<FSI>Found feeds<PDI> : Articles");
  EXPECT_EQ(form->Site->currentText().toStdString(), address);
  EXPECT_TRUE(form->SearchTopicBtn->isVisibleTo(form.get()));
  EXPECT_FALSE(form->SearchingLED->isVisibleTo(form.get()));

  // Cancelled, nothing is fetched.
  answers.Click("Cancel");
  form->SearchTopicBtnClick();
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A feed search whose service cannot be reached, or answers no feed, says why and logs it; the page and the
// caption stay.
TEST_F(MainWindowCommands, AFeedSearchThatFindsNothingSaysWhy) {
  // A reachable server whose answer is not a feed, for the second case below.
  server.Route("*", Script({Send("HTTP/1.0 200 OK\r\n\r\n{\"error\": \"rate limited\"}")}));
  // A loopback port with nothing listening, so the connection is refused.
  const std::string closed = "http://127.0.0.1:" + std::to_string(net::testpeers::FreeLoopbackPort()) + "/?q=|||";
  auto form = Start();
  const QString page = form->Web1->LocationURL();
  DialogAnswers answers;
  struct Case {
    std::string addressTemplate;
    std::string reason;
  };
  // One case per failure: an address that cannot be reached and an answer that is no feed.
  for (const Case& c : {Case{closed, "The address could not be reached: Error 10061: Connection refused"},
                        Case{server.Url("/json?q=|||"), "The answer is no RSS or Atom feed"}}) {
    form->state.Setup.FeedEngineTemplate = c.addressTemplate;
    answers.Then(Type("storm"));
    // OK dismisses the box that reports the failure.
    answers.Click("OK");
    form->SearchTopicBtnClick();
    // The box gives a fixed first line, then the reason on the next line.
    EXPECT_EQ(answers.shown.back().toStdString(), "The feed search found no feeds.\n" + c.reason);
    const std::string address = FeedSearchAddress(c.addressTemplate, "storm");
    // The log names the full search address with the topic filled in, as FeedSearchAddress builds
    // it.
    EXPECT_NE(folder.Read("wendrel.error.log").find("The feed search " + address + " found no feeds: " + c.reason),
              std::string::npos)
        << folder.Read("wendrel.error.log");
    EXPECT_TRUE(form->SearchTopicBtn->isVisibleTo(form.get()));
    // A failed search leaves the page and the caption as they were.
    EXPECT_EQ(form->Web1->LocationURL(), page);
    EXPECT_EQ(form->FirstTabCaption().toStdString(), " : Feeds : ");
  }
}

TEST_F(MainWindowCommands, TheSearchMenuSearchesTheHeadlinesWithTheLampInTheButtonsPlace) {
  auto form = Start();
  // The news folder may not exist yet right after start.
  std::filesystem::create_directories(form->state.NewsFolder);
  // The feed is stored under the name the reader looks for, so the headline search finds "Kernel
  // news" without any network.
  ReplaceFile(form->state.NewsFolder / Strip("http://daily.example/rss"),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<rss version=\"2.0\"><channel><title>Daily</title>"
              "<item><title>Kernel news</title><description>d</description><link>http://d/1</link></item>"
              "<item><title>Other news</title><description>d</description><link>http://d/2</link></item>"
              "</channel></rss>");
  WidgetStates states;
  states.Watch(*form->LocalSearchBtn, "button");
  states.Watch(*form->SearchingLED, "lamp");
  DialogAnswers answers;
  // The local search dialog gets its phrase in the editable combo box, and its filter button runs
  // the search.
  answers.Then([](QDialog& dialog) {
    auto& search = dynamic_cast<TLocalSearchForm&>(dialog);
    search.PhraseEdit->setEditText("kernel");
    search.FilterBtn->click();
  });
  std::vector<bool> borders;
  // Records whether the browser panel is busy at each enable change of the lamp: once at dimming
  // and once at lighting.
  EnabledProbe probe(*form->SearchingLED, [&] { borders.push_back(form->WebPanel->busy()); });
  MenuCommand(*form, "Search Headlines for specific Topic")->trigger();
  EXPECT_EQ(form->FirstTabCaption(), "Search Results for: kernel");
  // Dimmed while the file's items are searched, lit again after the file.
  EXPECT_EQ(states.log, "button hidden, lamp shown, lamp dimmed, lamp lit, lamp hidden, button shown, ");
  // The browser panel's border shows the search at work, and goes with it.
  EXPECT_EQ(borders, (std::vector<bool>{true, true}));
  // Once the search ends, the panel is no longer busy.
  EXPECT_FALSE(form->WebPanel->busy());
}

TEST_F(MainWindowCommands, AFeedReadInATabPutsOffTheAutomaticPollAndIsSubscribedFromTheTabsAddress) {
  server.Route("/news", Script({Send(SearchAnswer())}));
  auto form = Start();
  // The window first shows a local file, so the only feed being read is the one in the tab.
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl(folder / "wendrel.xml")));
  // A poll that has seen no browsing yet: only the tab's page can put it off.
  form->StartPoll();
  form->UpdatePollSetup();
  DialogAnswers answers;
  // "No" answers the subscribe prompt the feed in the tab brings up.
  answers.Click("No");
  const QString news = QString::fromStdString(server.Url("/news"));
  form->OpenLinkInTab(news, "News", false);
  ASSERT_TRUE(WaitUntil([&] { return !answers.shown.isEmpty(); }));
  EXPECT_EQ(answers.shown.front(), "Would you like to Subscribe to this Feed?");
  EXPECT_TRUE(form->AddBtn->isEnabled()) << "a feed in a tab can be subscribed";
  // A timer-triggered poll is refused while a feed is being read in a tab.
  form->Poll->CrawlBtnClick(PollTrigger::CrawlTimer);
  EXPECT_FALSE(form->Poll->polling()) << "the automatic poll waits while the user reads";

  // With the address box empty, subscribing takes the tab's address; a network client is refused first.
  form->Site->setEditText(QString());
  // In network-client mode, adding is refused with a message before any category picker opens.
  form->state.Setup.NetworkClientMode = true;
  answers.Click("OK");
  form->AddBtnClick();
  EXPECT_TRUE(answers.shown.back().startsWith("ZaroZuvuraz set up in Enterprise configuration cannot add Feeds."))
      << "no category picker before it: " << answers.shown.back().toStdString();
  EXPECT_EQ(form->Site->currentText(), "");
  form->state.Setup.NetworkClientMode = false;
  // Rejecting the picker leaves the tab's address in the address box, where subscribing put it.
  answers.Then([](QDialog& picker) { picker.reject(); });
  form->AddBtnClick();
  EXPECT_EQ(form->Site->currentText(), news);

  answers.Then([](QDialog& editor) { editor.accept(); });
  // Requests sent before this point are skipped in the search below.
  const std::size_t before = server.Requests().size();
  form->Subscribe(server.Url("/news"), NodeNamed(form->SourceView->tree(), "Daily"));
  // The tab's own page may still ask the server for more (its icon): the reader's request is the one it sent.
  const std::vector<std::string> requests = server.Requests();
  // Looks for the reader's own request by its user agent from `before` on; other requests from the
  // tab's page don't carry that string.
  const auto sent = std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                 [](const std::string& text) { return text.find("Mozilla/3.0") != std::string::npos; });
  ASSERT_NE(sent, requests.end());
  // Exactly one request from the reader is expected.
  EXPECT_EQ(std::count_if(sent, requests.end(),
                          [](const std::string& text) { return text.find("Mozilla/3.0") != std::string::npos; }),
            1);
  const std::string request = *sent;
  EXPECT_NE(request.find("\r\nUser-Agent: Mozilla/3.0 (compatible)\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nPragma: no-cache\r\n"), std::string::npos) << request;
}

// The settings file is read again at every change of tab, as after Setup.
TEST_F(MainWindowCommands, ATabChangeTakesNewSettingsWhichZoomTheActiveTabAsWellAndTheButtonsSayWhatTheyDo) {
  auto form = Start();
  EXPECT_EQ(form->PopBtnStop->toolTip(), "Popup Windows not allowed");
  EXPECT_EQ(form->PopBtnGo->toolTip(), "Popup Windows Allowed");
  EXPECT_EQ(form->AddBtn->toolTip(), "Subscribe to current Site");
  form->OpenLinkInTab(FileUrl(folder / "wendrel.xml"), "Page", false);
  form->ZoomBtnClick();
  testsupport::TempFolder news;  // apart from the program's folder, whose pages are shown anyway
  news.Write("page.html", "<html><body>moved news</body></html>");
  TIniFile ini(folder / "wendrel.ini");
  ini.WriteString("Browser", "Zoom", "15");
  ini.WriteString("Browser", "NoPop", "0");
  ini.WriteString("Application", "NewsFolder", news.path().string());
  // UpdateFile writes the changes to disk; the tab change below reads the file again.
  ini.UpdateFile();
  // Changing the tab makes the reader read the settings file again.
  form->PageControl->setCurrentIndex(0);
  // A Zoom value of "15" becomes a zoom factor of 1.5.
  EXPECT_DOUBLE_EQ(form->Web1->zoomFactor(), 1.5);
  // NoPop "0" brings up the button that allows pop-up windows.
  EXPECT_TRUE(form->PopBtnGo->isVisibleTo(form.get()));
  EXPECT_EQ(form->state.NewsFolder, news.path());
  ASSERT_TRUE(NavigateAndWait(*form->Web1, FileUrl(news / "page.html"))) << "the new news folder's page is shown";
  EXPECT_EQ(RunScript(*form->Web1, "document.body.innerText").toString(), "moved news");
  // The other tab was zoomed by the same reread.
  form->PageControl->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(form->TabBrowser().zoomFactor(), 1.5);
}

TEST_F(MainWindowCommands, TheErrorLogIsKeptWithTheSettingsAndALogThatCannotBeWrittenIsReportedOnce) {
  // The settings moved to a data folder of their own (the program's folder takes no writes).
  std::filesystem::create_directories(folder / "data");
  folder.Write("data/wendrel.xml", kFeedList);
  folder.Write("data/topics.xml", kTopicList);
  {
    // The settings sit in `data` and the program in `bin`, so the error log has to go with the
    // settings.
    TForm1 form(loop, ReaderEnvironment{folder / "data", folder / "bin" / "wendrel", clock, zone});
    DialogAnswers answers;
    answers.Click("OK");
    form.ApplicationEvents1Exception("kept");
    // The log line starts with the date and time from the fixture's clock, then " : " and the
    // message.
    EXPECT_EQ(folder.Read("data/wendrel.error.log"), "12/12/2026 11:30:05 : kept\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "bin" / "wendrel.error.log"));
  }

  // A folder in the log's place: the first error's box says the log cannot be written, later ones do not.
  std::filesystem::create_directories(folder / "wendrel.error.log");
  auto form = Start();
  DialogAnswers answers;
  answers.Click("OK");
  // One OK for each of the two error boxes.
  answers.Click("OK");
  form->ApplicationEvents1Exception("first");
  form->ApplicationEvents1Exception("second");
  ASSERT_EQ(answers.shown.size(), 2);
  EXPECT_TRUE(answers.shown[0].startsWith("first")) << answers.shown[0].toStdString();
  // mid(7) cuts the first seven characters of the address, so the box is expected to name the log
  // by path.
  EXPECT_TRUE(
      answers.shown[0].contains("The error log " + FileUrl(folder / "wendrel.error.log").mid(7) + " cannot be written"))
      << answers.shown[0].toStdString();
  // The second box gives only the message, with no word about the log.
  EXPECT_EQ(answers.shown[1], "second");
}

// The File menu's list files, with the dialogs answered.
class ListFileMenus : public MainWindowCommands, public testing::RecordingOpmlUi {
 protected:
  // Every file dialog of the list-file commands goes through the recording UI once this is set;
  // call it after Start.
  void Answer(TForm1& form) {
    form.OpmlDialogsSeam = [this] { return Ui(); };
  }
};

TEST_F(ListFileMenus, SelectingASourceFileTakesOnlyAValidOneAndMakesItTheFeedList) {
  // A valid source list with one category holding one feed, as the tree shape below expects.
  folder.Write("other.xml",
               "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><category><title>"
               "Elsewhere</title><item><title>Far</title><xmlurl count=\"(0)\" stale=\"0\" period=\"0\">"
               "http://far.example/rss</xmlurl></item></category></channel></rss>");
  auto form = Start();
  Answer(*form);
  // A snapshot of the settings, to show that a cancelled choice writes nothing.
  const std::string iniBefore = Ini();

  // A topic list offered as a source list is refused with a message.
  chosen = folder / "topics.xml";
  MenuCommand(*form, "Select Source File")->trigger();
  // `asked` holds the filter the open dialog was given.
  EXPECT_EQ(asked, "Wendrel Source|*.xml");
  EXPECT_EQ(said, std::vector<std::string>{"Not a valid Wendrel source file!"});
  EXPECT_EQ(form->state.SourceFileName, folder / "wendrel.xml");

  // nullopt stands for a cancelled dialog.
  chosen = std::nullopt;
  MenuCommand(*form, "Select Source File")->trigger();
  EXPECT_EQ(form->state.SourceFileName, folder / "wendrel.xml");
  EXPECT_EQ(Ini(), iniBefore) << "cancel writes nothing";

  chosen = folder / "other.xml";
  // A typed address is cleared once the new list loads, as checked below.
  form->Site->setEditText("http://typed.example/");
  MenuCommand(*form, "Select Source File")->trigger();
  EXPECT_EQ(form->state.SourceFileName, folder / "other.xml");
  EXPECT_EQ(Value("Application", "sourcefile"), (folder / "other.xml").string());
  EXPECT_EQ(Shape(form->SourceView->tree()), "Elsewhere(Far)");
  // The count line names the list by its file's stem and counts its feeds.
  EXPECT_EQ(form->MFeeds->text().toStdString(), "[ other contains 1 Feeds ]");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), " : Feeds : ");
  EXPECT_EQ(form->Site->currentText(), "");
  EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == FileUrl(folder / "other.xml"); }));

  // A network client keeps the list it shares.
  form->state.Setup.NetworkClientMode = true;
  said.clear();
  asked.clear();
  chosen = folder / "wendrel.xml";
  MenuCommand(*form, "Select Source File")->trigger();
  ASSERT_EQ(said.size(), 1u);
  // The message uses "\r" to break its lines.
  EXPECT_EQ(
      said[0],
      "This copy of Wendrel has been set up as a network client.\rSource files cannot be changed while in network "
      "client mode.\rPlease contact your network administrator before making any changes.");
  // In network-client mode the refusal comes before any dialog opens.
  EXPECT_EQ(asked, "") << "no dialog opens";
  EXPECT_EQ(form->state.SourceFileName, folder / "other.xml");
}

TEST_F(ListFileMenus, SavingAListAsAnotherFileWritesItWholeAndUsesTheCopy) {
  auto form = Start();
  Answer(*form);
  // Both lists' texts are taken before saving, to compare with the written copies.
  const std::string feeds = form->state.SourceDom->Text();
  const std::string topics = form->state.TopicDom->Text();

  chosen = std::nullopt;
  MenuCommand(*form, "Save Source File As")->trigger();
  // When cancelled, the save dialog was still offered the current list's path.
  EXPECT_EQ(asked, (folder / "wendrel.xml").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "copy.xml"));

  chosen = folder / "copy.xml";
  MenuCommand(*form, "Save Source File As")->trigger();
  EXPECT_EQ(folder.Read("copy.xml"), feeds);
  EXPECT_EQ(form->state.SourceFileName, folder / "copy.xml");
  EXPECT_EQ(Value("Application", "sourcefile"), (folder / "copy.xml").string());
  // The copy becomes the list in use, so the count line names "copy" and its feeds.
  EXPECT_EQ(form->MFeeds->text().toStdString(), "[ copy contains 5 Feeds ]");

  chosen = folder / "watch.xml";
  MenuCommand(*form, "Save Topic File As")->trigger();
  EXPECT_EQ(asked, (folder / "topics.xml").string());
  EXPECT_EQ(folder.Read("watch.xml"), topics);
  EXPECT_EQ(form->state.TopicFileName, folder / "watch.xml");
  EXPECT_EQ(Value("Application", "topicsourcefile"), (folder / "watch.xml").string());
  EXPECT_EQ(form->FirstTabCaption().toStdString(), " : Topics : ");

  // Back to the first topic list, which is checked as a topic list.
  chosen = folder / "copy.xml";
  MenuCommand(*form, "Select Topic File")->trigger();
  // A source list offered as a topic list is refused.
  EXPECT_EQ(said, std::vector<std::string>{"Not a valid Wendrel Topic file!"});
  chosen = folder / "topics.xml";
  MenuCommand(*form, "Select Topic File")->trigger();
  EXPECT_EQ(asked, "Wendrel Topic|*.xml");
  EXPECT_EQ(form->state.TopicFileName, folder / "topics.xml");
  EXPECT_EQ(Shape(form->TopicView->tree()), "Watch(Linux,Exact)");
  EXPECT_TRUE(WaitUntil([&] { return form->Web1->LocationURL() == FileUrl(folder / "topics.xml"); }));

  // A network client may not save the feed list elsewhere.
  form->state.Setup.NetworkClientMode = true;
  said.clear();
  chosen = folder / "again.xml";
  // In network-client mode the save is refused and no file is written.
  MenuCommand(*form, "Save Source File As")->trigger();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Source files cannot be saved while in network client mode."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "again.xml"));
}

}  // namespace
}  // namespace wendrel::app::testing
