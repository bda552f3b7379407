/*
 * Drives the reader's main window through the ReaderFixture. Each test writes files into the
 * fixture folder, calls Start to build the window, then acts on its trees, menus and seams. It
 * checks the tree Shape strings, captions, the ini values read back with Value, and files on disk.
 * DialogAnswers queues answers for the modal boxes a step opens, either a button to click or a
 * callback that inspects and fills the dialog, and records the text of each box shown. Exit ends a
 * window so later checks can read what it left for the next Start, and DragOnto feeds synthetic
 * drag events to a tree viewport.
 */
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <unistd.h>

#include "app/browse/window_place.h"
#include "app/poll/poll_cycle.h"
#include "app/ui/edit_form.h"
#include "app/ui/web_browser.h"
#include "tests/app/feed/direction_names.h"
#include "tests/app/ui/reader_fixture.h"

namespace wendrel::app::testing {
namespace {

using MainWindow = ReaderFixture;

TEST_F(MainWindow, StartsWithBothListsInTheTreesAndWritesTheEngineKeys) {
  // Each CRLF-ended line becomes one entry of the Site combo, in file order, so item 1 is the
  // second address while the combo's own text stays empty.
  folder.Write("address.log", "http://one.example/rss\r\nhttp://two.example/atom\r\n");
  auto form = Start();
  EXPECT_TRUE(form->isVisible());
  // Shape nests children in parentheses after their parent and separates siblings with commas, so
  // "Sport(Scores,World(Cup))" is a category holding a feed and a subcategory.
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)");
  EXPECT_EQ(Shape(form->TopicView->tree()), "Watch(Linux,Exact)");
  // The count is of leaves only: Daily, Evening, Scores, Cup and the Tech Daily make 5; Sport and
  // World are categories and do not count.
  EXPECT_EQ(form->MFeeds->text().toStdString(), "[ wendrel contains 5 Feeds ]");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), " : Feeds : ");
  // The top node is selected, so the feed list itself is shown.
  EXPECT_EQ(form->Web1->LocationURL().toStdString(), "file://" + (folder / "wendrel.xml").string());
  EXPECT_EQ(form->state.LocalZoneHours, 1);
  EXPECT_NE(Ini().find("Selected=Rssfeeds"), std::string::npos);
  // The ini keeps the window id as a decimal string so it can be compared with std::to_string of
  // winId.
  EXPECT_EQ(Value("Application", "Handle"), std::to_string(form->winId())) << "the window's own handle";
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Sites"));
  EXPECT_EQ(form->Poll->settings().pollIntervalMs, 3600000);
  EXPECT_EQ(form->Poll->settings().responseTimeMs, 30000);
  EXPECT_EQ(form->Site->count(), 2);
  EXPECT_EQ(form->Site->itemText(1), "http://two.example/atom");
  EXPECT_EQ(form->Site->currentText(), "");
}

// With DisplayOnStartup set the window starts minimised, and the ticker seam is called some time
// after Start returns, so the test waits up to 30 seconds for the first call instead of checking
// at once.
TEST_F(MainWindow, WithTheTickerOnStartupTheWindowStaysMinimisedAndTheTickerFollows) {
  folder.Write("wendrel.ini", "[Ticker]\r\nDisplayOnStartup=1\r\n");
  auto form = Start();
  int tickerShown = 0;
  form->PMShowBannerClickSeam = [&] { ++tickerShown; };
  EXPECT_TRUE(form->isMinimized());
  EXPECT_TRUE(QTest::qWaitFor([&] { return tickerShown > 0; }, 30000));
}

// A plain file takes the podfiles name, so one start-up step fails; the failure gives exactly one
// box naming it and one error log line, and start-up still goes on to show the window with the
// full tree.
TEST_F(MainWindow, AStartUpStepThatFailsIsReportedAndTheWindowStillComes) {
  folder.Write("podfiles", "a file where the pod folder should be");
  DialogAnswers answers;
  answers.Click("OK");
  auto form = Start();
  ASSERT_EQ(answers.shown.size(), 1);
  EXPECT_TRUE(answers.shown[0].contains("podfiles")) << answers.shown[0].toStdString();
  EXPECT_NE(folder.Read("wendrel.error.log").find("12/12/2026 11:30:05 : "), std::string::npos);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)");
}

TEST_F(MainWindow, TheStatusPanelFollowsTheBrowserOfTheFirstTab) {
  auto form = Start();
  emit form->Web1->StatusTextChange("Done");
  EXPECT_EQ(form->BrowserStatusPanel->text(), "Done");
}

TEST_F(MainWindow, DeletingTheSecondOfTwoLikeNamedFeedsReloadsTheTreeWithoutIt) {
  auto form = Start();
  // The index 1 picks the second node of that name in tree order; the first Daily lies under News,
  // so this is the one under Tech.
  const int secondDaily = NodeNamed(form->SourceView->tree(), "Daily", 1);
  form->SourceView->SelectNode(secondDaily);
  form->NavPopupPopup();
  // A feed node shows Delete and hides Delete Category; the category test below checks the
  // opposite case.
  EXPECT_TRUE(form->NMDelete->isVisible());
  EXPECT_FALSE(form->NMDeleteCategory->isVisible());

  DialogAnswers answers;
  answers.Click("Yes");
  form->NMDelete->trigger();
  EXPECT_EQ(answers.shown, QStringList{"Are you sure you want to Delete this Feed?"});
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Evening,Sport(Scores,World(Cup))),Tech");
  const std::string list = folder.Read("wendrel.xml");
  EXPECT_NE(list.find("http://daily.example/rss"), std::string::npos);
  EXPECT_EQ(list.find("second-daily"), std::string::npos);
  // The removed entry leaves wendrel.xml but is still found in wendrel.bak, and the leaf count
  // drops from 5 to 4.
  EXPECT_NE(folder.Read("wendrel.bak").find("second-daily"), std::string::npos);
  EXPECT_EQ(form->MFeeds->text().toStdString(), "[ wendrel contains 4 Feeds ]");

  // Undo puts it back.
  answers.Click("Yes");
  // Undo asks for confirmation too, so a second Yes is queued before it runs.
  form->MUndoClick();
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)");
}

TEST_F(MainWindow, EditCommandsTakeTheirValuesFromTheirDialogs) {
  auto form = Start();
  DialogAnswers answers;

  // Edit Feed: the feed editor, then the tree shows the new title.
  form->SourceView->SelectNode(NodeNamed(form->SourceView->tree(), "Evening"));
  // A Then callback handles the next dialog opened; the feed editor's title is the feed address,
  // and saving from it renames the node.
  answers.Then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "http://evening.example/rss");
    form->EditForm->NavTitle->setText("Night");
    form->EditForm->SaveBtn->click();
  });
  form->NMEdit->trigger();
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Night,Sport(Scores,World(Cup))),Tech(Daily)");

  // Add Category with a category selected: the input box, and the new one goes right before it.
  form->SourceView->SelectNode(NodeNamed(form->SourceView->tree(), "Tech"));
  // With a category selected, the new category from the input box goes in just before it, so
  // Science lands between News and Tech.
  answers.Then([](QDialog& box) {
    EXPECT_EQ(box.windowTitle(), "New Title");
    box.findChild<QLineEdit*>()->setText("Science");
    ClickMessageBoxButton(box, "OK");
  });
  form->NMAddCategory->trigger();
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Night,Sport(Scores,World(Cup))),Science,Tech(Daily)");

  // Add Topic: the topic dialog; undo right after takes exactly that topic back.
  form->TopicViewEnter();
  form->TopicView->SelectNode(NodeNamed(form->TopicView->tree(), "Watch"));
  answers.Then([](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Add Topic");
    // The title mixes a non-ASCII letter with the ]]> sequence, and it must come back unchanged as
    // a node name.
    dialog.findChild<QLineEdit*>()->setText("Z\u00fcrich ]]> news");
    QTest::keyClick(dialog.findChild<QLineEdit*>(), Qt::Key_Return);
  });
  form->NMAddFeed->trigger();
  // The new topic goes first under the selected Watch node.
  EXPECT_EQ(Shape(form->TopicView->tree()), "Watch(Z\u00fcrich ]]> news,Linux,Exact)");
  answers.Click("Yes");
  form->NMUndo->trigger();
  EXPECT_EQ(Shape(form->TopicView->tree()), "Watch(Linux,Exact)");
}

// After TopicViewEnter the same actions are relabelled with topic wording, and a category node
// shows only the category commands.
TEST_F(MainWindow, TheMenuOffersCategoryCommandsOnACategoryAndTopicCommandsOnTopics) {
  auto form = Start();
  form->SourceView->SelectNode(NodeNamed(form->SourceView->tree(), "Sport"));
  form->NavPopupPopup();
  EXPECT_TRUE(form->NMRenameCategory->isVisible());
  EXPECT_TRUE(form->NMDeleteCategory->isVisible());
  EXPECT_FALSE(form->NMEdit->isVisible());
  form->TopicViewEnter();
  form->NavPopupPopup();
  EXPECT_EQ(form->NMEdit->text(), "Edit Topic");
  EXPECT_EQ(form->NMAddFeed->text(), "Add Topic");
  EXPECT_EQ(form->NMUndo->text(), "Undo Last Topic Edit");
}

// A drag carrying data over a node, as the window system delivers it: enter, move, drop. Answers
// whether the tree accepted the drag (over the node) and the drop.
std::pair<bool, bool> DragOnto(ListTreeView& tree, int targetNode, const TreeDragPayload& payload) {
  QMimeData data;
  data.setData(kTreeNodeMimeType, QByteArray::fromStdString(EncodeDragPayload(payload)));
  // The drop point is the centre of the node's visual rect, so the node must be expanded and
  // visible; the caller runs expandAll first.
  const QPoint at = tree.visualRect(tree.listModel().IndexOf(targetNode)).center();
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &enter);
  QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &move);
  QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.viewport(), &drop);
  // Lets work queued by the drop run before the tree is read.
  QCoreApplication::processEvents();
  // The drag counts as accepted only if both the enter and the move events were accepted.
  return {enter.isAccepted() && move.isAccepted(), drop.isAccepted()};
}

TEST_F(MainWindow, ADropFromTheSameTreeMovesTheEntryAndOthersAreRefused) {
  auto form = Start();
  ListTreeView& tree = *form->SourceView;
  tree.expandAll();
  const int evening = NodeNamed(tree.tree(), "Evening");
  const int tech = NodeNamed(tree.tree(), "Tech");

  // Each payload names a tree, a process id and a node; every refused case changes exactly one of
  // these from the valid drag.
  struct Refused {
    const char* name;
    TreeDragPayload payload;
  } refused[] = {
      {"OtherTree", {"TopicView", ::getpid(), evening}},
      {"OtherProcess", {"SourceView", ::getpid() + 1, evening}},
      {"NoSuchNode", {"SourceView", ::getpid(), 999}},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    // Each refused drag is turned down at enter or move and at drop, and the tree Shape stays the
    // same.
    EXPECT_EQ(DragOnto(tree, tech, c.payload), std::make_pair(false, false));
  }
  EXPECT_EQ(Shape(tree.tree()), "News(Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)");

  EXPECT_EQ(DragOnto(tree, tech, {"SourceView", ::getpid(), evening}), std::make_pair(true, true));
  // A drop on a category moves the dragged feed into it as its first child, ahead of the Daily
  // already there.
  EXPECT_EQ(Shape(form->SourceView->tree()), "News(Daily,Sport(Scores,World(Cup))),Tech(Evening,Daily)");
  EXPECT_NE(folder.Read("wendrel.xml").find("evening.example"), std::string::npos);
}

TEST_F(MainWindow, AClickOnAFeedShowsItsArticlesAndAFailingHandlerIsLogged) {
  auto form = Start();
  std::string shown;
  // The seam records the address it was given and then throws, so the test checks both that the
  // click reached the handler and how the error is handled.
  form->ShowArticlesSeam = [&](const std::string& url) {
    shown = url;
    throw std::runtime_error("cannot show " + url);
  };
  form->SourceView->expandAll();
  const QRect cup = form->SourceView->visualRect(
      form->SourceView->listModel().IndexOf(NodeNamed(form->SourceView->tree(), "Evening")));
  DialogAnswers answers;
  answers.Click("OK");
  QTest::mouseClick(form->SourceView->viewport(), Qt::LeftButton, {}, cup.center());
  EXPECT_EQ(shown, "http://evening.example/rss");
  EXPECT_EQ(form->FirstTabCaption().toStdString(), Spelled("<FSI>Evening<PDI> : Articles"));
  EXPECT_EQ(form->Site->currentText().toStdString(), "http://evening.example/rss");
  // The exception text is shown in one box and written as one log line, and the caption and Site
  // combo still change to the clicked feed.
  EXPECT_EQ(answers.shown, QStringList{"cannot show http://evening.example/rss"});
  EXPECT_EQ(folder.Read("wendrel.error.log"), "12/12/2026 11:30:05 : cannot show http://evening.example/rss\n");
}

TEST_F(MainWindow, ErrorsAreLoggedOneLineEachAndShownOneBoxAtATime) {
  auto form = Start();
  DialogAnswers answers;
  // This callback answers the first box; an error raised while it is open gets a log line but no
  // box of its own.
  answers.Then([&](QDialog& box) {
    // An error while the first box is open is logged only.
    form->ApplicationEvents1Exception("second");
    ClickMessageBoxButton(box, "OK");
  });
  // The Click answer is used by the box for "third", which opens only after the first box has
  // closed.
  answers.Click("OK");
  form->ApplicationEvents1Exception("first");
  form->ApplicationEvents1Exception("third");
  EXPECT_EQ(answers.shown, (QStringList{"first", "third"}));
  EXPECT_EQ(folder.Read("wendrel.error.log"),
            "12/12/2026 11:30:05 : first\n12/12/2026 11:30:05 : second\n12/12/2026 11:30:05 : third\n");
}

TEST_F(MainWindow, ExitKeepsTheLayoutOfEachWindowStateForTheNextStart) {
  auto form = Start();
  form->setGeometry(120, 140, 700, 500);
  Exit(form);
  // Collects the Form keys Exit wrote, in a fixed order, into one string for comparison.
  const auto form1 = [this] {
    std::string keys;
    for (const char* key : {"Width", "Height", "Top", "Left", "Max", "NavWidth"}) {
      keys += std::string(key) + "=" + Value("Form", key) + " ";
    }
    return keys;
  };
  // NavWidth 185 is what Exit writes for the navigation pane when the splitter was never moved.
  EXPECT_EQ(form1(), "Width=700 Height=500 Top=140 Left=120 Max=0 NavWidth=185 ");

  // The same place and size again: the window does not move by its frame at every start.
  form = Start();
  EXPECT_EQ(form->geometry(), QRect(120, 140, 700, 500));
  EXPECT_FALSE(form->isMaximized());
  form->showMaximized();
  Exit(form);
  // Maximised: only the state and the panels; the normal size stays for the next start.
  EXPECT_EQ(form1(), "Width=700 Height=500 Top=140 Left=120 Max=1 NavWidth=185 ");

  form = Start();
  EXPECT_TRUE(form->isMaximized());
  form->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->isVisible());  // no tray: minimised, never hidden
  // The first splitter size is saved as NavWidth, here 250.
  form->MainSplitter->setSizes({250, 450});
  Exit(form);
  EXPECT_EQ(form1(), "Width=700 Height=500 Top=140 Left=120 Max=1 NavWidth=250 ");
}

// A place left by a window that crept up, or by a monitor that is gone, would leave no title bar to take.
TEST_F(MainWindow, AWindowWhoseTitleBarWouldBeOffEveryScreenOpensCentredOnIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // One place puts the title bar above the screen top, the other puts the window far left of any
  // screen.
  for (const char* place : {"Top=-20\r\nLeft=100", "Top=300\r\nLeft=-5000"}) {
    SCOPED_TRACE(place);
    folder.Write("wendrel.ini", std::string("[Form]\r\nWidth=600\r\nHeight=300\r\n") + place + "\r\n");
    auto form = Start();
    const QRect opened = form->geometry();
    EXPECT_EQ(opened.size(), QSize(600, 300));
    EXPECT_EQ(opened.center().x(), screen.center().x());
    // The title bar is taken as kTitleBarHeight above the window's top, so the window top must be
    // at least that far below the screen top.
    EXPECT_GE(opened.top() - kTitleBarHeight, screen.top()) << "the title bar lies on the screen";
    EXPECT_LE(opened.bottom(), screen.bottom());
    // What the next start is given back.
    Exit(form);
    // Exit writes back the corrected place, not the one read at start.
    EXPECT_EQ(Value("Form", "Top"), std::to_string(opened.top()));
    EXPECT_EQ(Value("Form", "Left"), std::to_string(opened.left()));
  }
}

// Records what the window sets on the icon; Available returns true, so the window uses the tray.
class FakeTaskIcon final : public TaskIconSeam {
 public:
  bool Available() const override { return true; }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void SetHint(const QString& text) override { hint = text; }
  void SetImageIndex(int index) override { image = index; }
  void TrimMenu(int keep) override { kept = keep; }
  void AddMenuEntry(const QString&, const QString&, std::function<void()>) override {}

  bool visible_ = false;
  QString hint;
  int image = -1;
  int kept = -1;
};

TEST_F(MainWindow, ARaiseRequestOrTheTrayIconBringsTheWindowBackFromTheTray) {
  auto form = Start();
  FakeTaskIcon tray;
  form->AttachTaskIcon(&tray);
  struct Case {
    const char* name;
    std::function<void()> comeBack;
  } cases[] = {
      {"RaiseRequest", [&] { form->RaiseRequest(); }},
      {"TrayIcon", [&] { tray.OnActivate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded values are reset before each case, so the checks below see only what that way
    // back set.
    tray.hint.clear();
    tray.image = tray.kept = -1;
    form->showMinimized();
    QCoreApplication::processEvents();
    // With a tray available, minimising hides the window and shows the icon instead.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(tray.Visible());

    c.comeBack();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(tray.Visible());
    EXPECT_EQ(tray.hint, "Wendrel");
    EXPECT_EQ(tray.image, 4);
    EXPECT_EQ(tray.kept, 6);
  }
  // The tray is a local declared after the form and is destroyed first, so it is detached before
  // it goes out of scope.
  form->AttachTaskIcon(nullptr);
}

TEST_F(MainWindow, ClosingWithMinimizeCloseAndNoTrayMinimises) {
  folder.Write("wendrel.ini", "[Application]\r\nMinimizeClose=1\r\n");
  auto form = Start();
  // With MinimizeClose set and no tray, closing minimises the window and does not ask the event
  // loop to quit.
  form->close();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isMinimized());
  EXPECT_FALSE(loop.quitRequested());
}

}  // namespace
}  // namespace wendrel::app::testing
