/*
 * Builds and runs the main window. The left side holds two tree panels, for feeds and for topics;
 * the right side holds an address row, browser tabs and a status line. Menus and the tree context
 * menu call the window's handlers through Guarded. The constructor installs the window as the
 * unhandled-error handler, makes three HTTP clients and builds the widgets and menus. It then runs
 * FormCreate, which reads the settings and geometry, opens the lists, starts the poll and shows
 * the window. The destructor tears down windows, clients, poll and lists in that order.
 */
#include "app/ui/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browse/subscribe.h"
#include "app/browse/window_place.h"
#include "app/feed/date_time.h"
#include "app/poll/poll_cycle.h"
#include "app/settings/start_up_settings.h"
#include "app/store/list_views.h"
#include "app/ui/available_screens.h"
#include "app/ui/busy_frame.h"
#include "app/ui/edit_form.h"
#include "app/ui/guarded.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/page_scheme.h"
#include "app/ui/qt_text.h"
#include "app/ui/tool_button.h"
#include "app/ui/web_browser.h"
#include "platform/file_replace.h"

namespace wendrel::app {

namespace {

// The ticker opens from a single-shot timer this long after start-up, once the event loop runs.
constexpr int kTickerShowDelayMs = 10;
// Addresses typed before, one per line, read into the address box at start-up.
constexpr const char* kAddressLog = "address.log";

// The menu is the connection's context, so the handler stops with the menu; each handler runs
// inside Guarded.
QAction* Action(QMenu* menu, const QString& text, const std::function<void()>& handler) {
  QAction* action = menu->addAction(text);
  QObject::connect(action, &QAction::triggered, menu, [handler] { Guarded(handler); });
  return action;
}

}  // namespace

// The icon comes from the parent's style; the click runs the handler inside Guarded, with the
// parent as the connection's context.
QToolButton* ToolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint,
                        const std::function<void()>& handler) {
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  QObject::connect(button, &QToolButton::clicked, parent, [handler] { Guarded(handler); });
  return button;
}

TForm1::TForm1(platform::MessageLoop& loop, const ReaderEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      dates_(environment.clock, environment.zone),
      loop_(loop),
      errorLog_(ErrorLog::FileFor(environment.appFolder, environment.program), environment.clock, environment.zone),
      httpProxy_(environment.httpProxy),
      programFolder_(environment.program.parent_path()),
      articlesIcon_(style()->standardIcon(QStyle::SP_FileDialogContentsView)) {
  setObjectName("Form1");
  setWindowTitle("Wendrel");
  // Set before anything else so an error in FormCreate reaches the window's own error handler.
  SetUnhandledErrorHandler([this](const std::string& message) { ApplicationEvents1Exception(message); });
  state.AppFolder = environment.appFolder;
  // The zone's UTC offset at start-up, in whole hours.
  state.LocalZoneHours = WholeHours(environment.zone.utcOffset(environment.clock.now()));

  for (auto* client : {&HttpCli1, &HttpAdd, &HttpTest}) *client = std::make_unique<net::THttpCli>(loop_);

  // BuildWindow must come first: BuildMenus hooks the context menus onto SourceView and TopicView,
  // which BuildWindow creates.
  BuildWindow();
  BuildMenus();
  BuildPollIndicators();
  EditForm = new TEditForm(this);

  // True only when FormCreate returned without throwing.
  bool shown = false;
  Guarded([&] {
    FormCreate();
    shown = true;
  });
  // A start-up that failed part-way still shows the window, so the user sees the error and can exit.
  if (!shown && !isVisible()) show();
}

TForm1::~TForm1() {
  // The windows go first, then the clients, then the lists; the loop outlives the window.
  SetUnhandledErrorHandler(nullptr);
  // The poll's last events (a download that ends) still find the window whole.
  if (Poll) Poll->Shutdown();
  // Deleted here because the QWidget base destructor would delete them only after this body, when
  // the clients and lists are already gone.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  for (auto* client : {&HttpCli1, &HttpAdd, &HttpTest}) client->reset();
  // The poll holds the lists: it goes before them.
  Poll.reset();
  state.SourceDom.reset();
  state.TopicDom.reset();
}

QWidget* TForm1::BuildTreePanel(const QString& title, ListTreeView* tree, const std::function<void()>& titleClick,
                                const std::function<void()>& shrink, const std::function<void()>& expand) {
  // Made without a parent; it is adopted when the caller adds it to a splitter.
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QHBoxLayout;
  auto* titleButton = new QPushButton(title, panel);
  titleButton->setFlat(true);
  titleButton->setStyleSheet("text-align: left; font-weight: bold; padding: 3px;");
  connect(titleButton, &QPushButton::clicked, this, [titleClick] { Guarded(titleClick); });
  header->addWidget(titleButton, 1);
  header->addWidget(ToolButton(panel, QStyle::SP_ArrowUp, "Show Main Catigories Only", shrink));
  header->addWidget(ToolButton(panel, QStyle::SP_ArrowDown, "Show all Items in List", expand));
  layout->addLayout(header);
  layout->addWidget(tree, 1);
  return panel;
}

void TForm1::BuildWindow() {
  MainSplitter = new QSplitter(Qt::Horizontal, this);
  LeftPanel = new QSplitter(Qt::Vertical, MainSplitter);
  // The trees are adopted by their panel's layout in BuildTreePanel.
  SourceView = new ListTreeView("SourceView");
  TopicView = new ListTreeView("TopicView");
  FeedPanel = BuildTreePanel(
      "Feeds", SourceView, [this] { FeedTitlePanelClick(); }, [this] { ShrinkBtnClick(); },
      [this] { ExpandBtnClick(); });
  TopicPanel = BuildTreePanel(
      "Topics", TopicView, [this] { TopicTitlePanelClick(); }, [this] { ShrinkTopicBtnClick(); },
      [this] { ExpandTopicBtnClick(); });
  LeftPanel->addWidget(FeedPanel);
  LeftPanel->addWidget(TopicPanel);
  ConnectTree(*SourceView);
  ConnectTree(*TopicView);

  auto* right = new QWidget(MainSplitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(new QLabel("Address", right));
  Site = new QComboBox(right);
  Site->setObjectName("Site");
  Site->setEditable(true);
  Site->setInsertPolicy(QComboBox::NoInsert);
  addressRow->addWidget(Site, 1);
  BuildBrowseButtons(right, *addressRow);
  // No-op handlers: FormCreate shows one of the two according to the saved no-pop setting.
  PopBtnStop = ToolButton(right, QStyle::SP_BrowserStop, "Popup Windows not allowed", [] {});
  PopBtnGo = ToolButton(right, QStyle::SP_DialogApplyButton, "Popup Windows Allowed", [] {});
  addressRow->addWidget(PopBtnStop);
  addressRow->addWidget(PopBtnGo);
  ShowTickerBtn =
      ToolButton(right, QStyle::SP_TitleBarShadeButton, "Display News Ticker", [this] { ShowTickerBtnClick(); });
  addressRow->addWidget(ShowTickerBtn);
  BuildPollButtons(right, *addressRow);
  rightLayout->addLayout(addressRow);

  WebPanel = new BusyFrame(right);
  WebPanel->setObjectName("WebPanel");
  auto* webLayout = new QVBoxLayout(WebPanel);
  webLayout->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(WebPanel);
  PageControl->setObjectName("PageControl");
  Web1 = new TWebBrowser(BrowserRole::OwnPages);
  PageControl->addTab(Web1, Q(kFeedsCaption));
  webLayout->addWidget(PageControl);
  rightLayout->addWidget(WebPanel, 1);
  connect(Web1, &TWebBrowser::StatusTextChange, this,
          [this](const QString& text) { Guarded([&] { Web1StatusTextChange(text); }); });
  ActiveTabBrowser = new TWebBrowser(BrowserRole::WebPages, this);
  ActiveTabBrowser->setObjectName("ActiveTabBrowser");
  ActiveTabBrowser->hide();
  ConnectBrowsers(right, *rightLayout);

  // The right side, index 1, takes the width the splitter gains.
  MainSplitter->setStretchFactor(1, 1);
  setCentralWidget(MainSplitter);
  BrowserStatusPanel = new QLabel(this);
  BrowserStatusPanel->setObjectName("BrowserStatusPanel");
  statusBar()->addWidget(BrowserStatusPanel, 1);
}

void TForm1::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  AddOpmlMenus(*file);
  AddListFileMenus(*file);
  Action(file, "Display News Ticker", [this] { MShowTickerClick(); });
  Action(file, "E&xit Wendrel", [this] { PMExitAppClick(); });

  // Edit, Update and Setup are bare actions on the menu bar, run by one click, not menus.
  QAction* edit = menuBar()->addAction("&Edit");
  connect(edit, &QAction::triggered, this, [this] { Guarded([this] { MEditClick(); }); });
  MUpdate = menuBar()->addAction("&Update");
  connect(MUpdate, &QAction::triggered, this, [this] { Guarded([this] { CrawlBtnClick(); }); });
  QMenu* search = menuBar()->addMenu("Sea&rch");
  Action(search, "Search Headlines for specific Topic", [this] { LocalSearchBtnClick(); });
  Action(search, "Search for Feeds on a specific Topic", [this] { SearchTopicBtnClick(); });
  QAction* setup = menuBar()->addAction("&Setup");
  connect(setup, &QAction::triggered, this, [this] { Guarded([this] { MSetupClick(); }); });
  QMenu* help = menuBar()->addMenu("&Help");
  Action(help, "Help Topics", [this] { MHelpTopicsClick(); });
  Action(help, "Report Bug", [this] { MBugReportClick(); });
  Action(help, "Wendrel Home Page", [this] { MHomePageClick(); });
  help->addSeparator();
  Action(help, "About", [this] { MAboutClick(); });
  // MFeeds starts without text; triggering it expands the feed tree.
  MFeeds = menuBar()->addAction(QString());
  connect(MFeeds, &QAction::triggered, this, [this] { Guarded([this] { ExpandBtnClick(); }); });
  MPolled = menuBar()->addAction(QString());
  MPolled->setVisible(false);

  NavPopup = new QMenu(this);
  NavPopup->setObjectName("NavPopup");
  // Each pair of feed and category entries shares one handler.
  NMEdit = Action(NavPopup, "Edit Feed", [this] { NMRenamePublisherClick(); });
  NMRenameCategory = Action(NavPopup, "Rename Category", [this] { NMRenamePublisherClick(); });
  NMDelete = Action(NavPopup, "Delete Feed", [this] { NMUnsubscribeClick(); });
  NMDeleteCategory = Action(NavPopup, "Delete Category", [this] { NMUnsubscribeClick(); });
  NavPopup->addSeparator();
  // On the topic list it adds a topic; on the feed list it runs AddBtnClickSeam only when that is
  // set.
  NMAddFeed = Action(NavPopup, "Add Feed", [this] {
    if (TopicTreeActive()) {
      MAddTopicClick();
    } else if (AddBtnClickSeam) {
      AddBtnClickSeam();
    }
  });
  NMAddCategory = Action(NavPopup, "Add Category", [this] { NMAddCategoryClick(); });
  NavPopup->addSeparator();
  NMUndo = Action(NavPopup, "Undo Last Feed Edit", [this] { MUndoClick(); });
  connect(NavPopup, &QMenu::aboutToShow, this, [this] { Guarded([this] { NavPopupPopup(); }); });
  for (ListTreeView* tree : {SourceView, TopicView}) {
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu acts on the tree it was asked of, whether or not the tree got the focus with the click.
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& at) {
      // The tree is named before the menu opens, so NavPopupPopup, run on aboutToShow, sees the
      // right list; the menu still opens when that call threw.
      Guarded([&] { ShowTreeEntered(tree == TopicView ? ListKind::Topics : ListKind::Feeds); });
      NavPopup->popup(tree->viewport()->mapToGlobal(at));
    });
  }
}

void TForm1::ConnectTree(ListTreeView& tree) {
  // The lambdas hold the tree by reference; both trees are built in BuildWindow and live with the
  // window.
  tree.OnNodeMouseDown = [this, &tree](int node) { SourceViewMouseDown(tree, node); };
  tree.OnNodeMouseUp = [this, &tree](std::optional<int> node, Qt::MouseButton button) {
    SourceViewMouseUp(tree, node, button);
  };
  tree.OnExpanded = [this, &tree](int node) { SourceViewExpanded(tree, node); };
  tree.OnEnter = [this, &tree] {
    if (&tree == SourceView) {
      SourceViewEnter();
    } else {
      TopicViewEnter();
    }
  };
  // state.TreeDragging is true for the whole of a drag started from either tree.
  tree.OnDragging = [this](bool dragging) { state.TreeDragging = dragging; };
  tree.OnDragDrop = [this, &tree](int dragged, std::optional<int> target) {
    SourceViewDragDrop(tree, dragged, target);
  };
}

void TForm1::FormCreate() {
  state.StaleLimitHours = 0;
  // The window's handle goes into the settings at every start, as other programs may look for it there.
  const StartUpSettings settings = ReadStartUpSettings(state.AppFolder, static_cast<std::int64_t>(winId()));
  // SetForm overwrites this with the saved geometry's flag, which is the one the show step at the
  // end reads.
  state.WasMaximized = settings.maximized;
  state.SourceFileName = settings.sourceFile;
  state.TopicFileName = settings.topicFile;
  state.SourceDisplayName = settings.sourceDisplayName;
  state.MinimizeClose = settings.minimizeClose;
  state.NewsFolder = settings.newsFolder;
  TWebBrowser::LocalPages().SetFolders(OwnFolders());
  ProvideListSheet();
  PopBtnStop->setVisible(settings.noPop);
  PopBtnGo->setVisible(!settings.noPop);
  SetForm();

  // The list files exist before the poll starts and before any list loads.
  state.SourceDom = std::make_unique<ListFile>(state.SourceFileName);
  state.TopicDom = std::make_unique<ListFile>(state.TopicFileName);
  state.TreeDragging = false;
  StartPoll();

  // StartingUp is true only for the duration of UpdateSetup.
  state.StartingUp = true;
  UpdateSetup();
  state.StartingUp = false;
  ArmStartPoll();

  ProvideStartingLists();
  LoadSource();
  LoadTopicSource();
  // Node 0 of the topic list is selected whenever the list has any node.
  if (auto top = TopicView->TopNode()) TopicView->SelectNode(*top);
  // The first tab shows the feed list with no image, so it has no close button.
  SetFirstTab(Q(kFeedsCaption), -1);
  ActiveTabBrowser->Navigate("about:");

  const std::filesystem::path addressLog = state.AppFolder / kAddressLog;
  std::error_code missing;
  // The error_code overload makes a failed check count as a missing file instead of throwing.
  if (std::filesystem::exists(addressLog, missing)) {
    const QString text = QString::fromStdString(platform::ReadFileBytes(addressLog));
    // Lines split on LF or CRLF; empty lines are skipped.
    for (const QString& line : text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts)) Site->addItem(line);
    // Cleared so the box starts empty rather than showing the first address.
    Site->setEditText(QString());
  }

  GetProxy();

  // A ticker start minimises the window, hides it into the tray when one exists, then opens the
  // ticker once the event loop runs.
  if (state.Setup.TickerOnStartup) {
    showMinimized();
    if (TrayAvailable()) {
      hide();
      TaskIcon->SetVisible(true);
    }
    QTimer::singleShot(kTickerShowDelayMs, this, [this] {
      Guarded([this] {
        if (PMShowBannerClickSeam) PMShowBannerClickSeam();
      });
    });
  } else if (state.WasMaximized) {
    showMaximized();
  } else {
    show();
  }
}

// The saved rectangle is passed through FitFormPlace with the screens available now before it is
// applied.
void TForm1::SetForm() {
  const FormGeometry geometry = ReadFormGeometry(state.AppFolder);
  // The client area, as exit saves it: the frame is not known before the window shows, and a place
  // taken for the frame's would move the window by the title bar's height at every start.
  const PlaceRect place =
      FitFormPlace({geometry.left, geometry.top, geometry.width, geometry.height}, AvailableScreens());
  setGeometry(place.left, place.top, place.width, place.height);
  // Navigation width on the left, the rest of the saved width on the right, at least 1 pixel:
  // width 800 and nav 250 give {250, 550}.
  MainSplitter->setSizes({geometry.navWidth, std::max(1, geometry.width - geometry.navWidth)});
  LeftPanel->setSizes({geometry.feedHeight, geometry.topicHeight});
  state.WasMaximized = geometry.maximized;
}

QString TForm1::FirstTabCaption() const { return CaptionText(PageControl->tabText(0)); }

// Any image of 0 or more gives the same articles icon, so only its sign matters; the close button,
// when the tab widget has one (tabButton may answer null), shows only with an image. The
// remembered first-tab address is dropped.
void TForm1::SetFirstTab(const QString& caption, int image) {
  firstTabAddress_.clear();
  PageControl->setTabText(0, Caption(caption));
  // Image 5 marks a feed's articles, a topic's search or the help page; -1 is no image.
  PageControl->setTabIcon(0, image < 0 ? QIcon() : articlesIcon_);
  // The lists have nothing to close back to; an article page or search closes back to the feed list.
  if (QWidget* close = PageControl->tabBar()->tabButton(0, QTabBar::RightSide)) close->setVisible(image >= 0);
}

// The list in use is decided from the first tab's caption.
bool TForm1::TopicTreeActive() const { return UndoConcernsTopics(FirstTabCaption().toStdString()); }

ListTreeView& TForm1::ActiveTree() { return TopicTreeActive() ? *TopicView : *SourceView; }

void TForm1::Web1StatusTextChange(const QString& text) {
  // Web1's status shows only while its tab is current.
  if (PageControl->currentIndex() == 0) BrowserStatusPanel->setText(text);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close is always refused here; with MinimizeClose off it goes through PMExitAppClick,
  // otherwise the window hides into the tray or minimises.
  event->ignore();
  Guarded([this] {
    if (!state.MinimizeClose) {
      PMExitAppClick();
      return;
    }
    if (TrayAvailable()) {
      TaskIcon->SetVisible(true);
      hide();
    } else {
      showMinimized();
    }
  });
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising shows the window again once the state has changed; the minimise handler runs after that,
  // so that a window it hides stays hidden.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !exiting_) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          Guarded([this] {
            // Checked again because the window may have been restored before the queued call ran;
            // exiting_ keeps an exit from queuing it at all.
            if (isMinimized()) AppMin();
          });
        },
        Qt::QueuedConnection);
  }
}

}  // namespace wendrel::app
