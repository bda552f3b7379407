// The main window's browsers: the first tab's link handling, the extra tabs, the browser buttons,
// pop-up blocking, the address bar, subscribing and the local search.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHistory>

#include "app/browse/address_bar.h"
#include "app/browse/feed_search.h"
#include "app/browse/link_probe.h"
#include "app/browse/link_rules.h"
#include "app/browse/single_fetch.h"
#include "app/browse/subscribe.h"
#include "app/poll/poll_cycle.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/store/history_list.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"
#include "app/ui/add_form.h"
#include "app/ui/busy_frame.h"
#include "app/ui/edit_form.h"
#include "app/ui/guarded.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/local_search_form.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_text.h"
#include "app/ui/tool_button.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"
#include "app/widgets/input_box.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

// The name of the list sheet that ProvideListSheet copies from the program's folder into each
// list's folder.
constexpr char kListSheetName[] = "wendrel.xsl";
// How long the "Pop" flag stays up after a blocked pop-up: Timer1's interval, after which
// Timer1Timer takes the flag down.
constexpr int kPopFlagMs = 1000;

// Runs the handler from the event loop, after the engine callback that asked for it has returned: the
// engine wants its answers at once, while fetches and questions wait for the network or the user.
void Later(QObject* context, std::function<void()> handler) {
  // A zero delay queues the handler behind the current event, and the context ties it to the
  // window: Qt drops the call if the window is destroyed first.
  QTimer::singleShot(0, context, [handler = std::move(handler)] { Guarded(handler); });
}

// The address as the clients send it: blanks as "%20".
std::string RequestAddress(const QString& text) { return text.trimmed().replace(' ', "%20").toStdString(); }

// How Go and subscribing store a feed: as the poll does, in the news folder.
SingleFetchSettings FetchSettings(const ReaderState& state) {
  // Built afresh from the state on every call, so a setting that UpdateSetup changed applies to
  // the next Go, feed search or subscription.
  SingleFetchSettings settings;
  settings.newsFolder = state.NewsFolder;
  settings.networkClientMode = state.Setup.NetworkClientMode;
  settings.normalise.staleLimitHours = state.StaleLimitHours;
  settings.normalise.podTypes = state.Setup.PodTypes;
  return settings;
}

bool IsImageAddress(const QString& url) {
  const QString lower = url.toLower();
  return lower.endsWith(".gif") || lower.endsWith(".jpg") || lower.endsWith(".png");
}

}  // namespace

// Folders may repeat (the program's folder can be the settings' folder); the list is not
// deduplicated.
std::vector<std::filesystem::path> TForm1::OwnFolders() const {
  // The program's folder holds the help page; it is the settings' folder unless that moved to the user's.
  return {state.AppFolder, state.NewsFolder, state.SourceFileName.parent_path(), state.TopicFileName.parent_path(),
          programFolder_};
}

// skip_existing keeps a sheet a folder already has. When both lists share a folder, the second
// copy finds the first and is skipped. The error_code overload means neither a missing shipped
// sheet nor a failed copy throws.
void TForm1::ProvideListSheet() {
  const std::filesystem::path shipped = programFolder_ / kListSheetName;
  for (const std::filesystem::path& list : {state.SourceFileName, state.TopicFileName}) {
    std::error_code ignored;  // a folder that cannot take it shows the list page's error instead
    std::filesystem::copy_file(shipped, list.parent_path() / kListSheetName,
                               std::filesystem::copy_options::skip_existing, ignored);
  }
}

// AddBtn starts disabled until SiteChange or ShowSubscribeLamp lights it. The hidden SearchingLED
// takes a search button's place while that button works (ShowSearching).
void TForm1::BuildBrowseButtons(QWidget* parent, QBoxLayout& row) {
  GoBtn = ToolButton(parent, QStyle::SP_MediaPlay, "Go to Site", [this] { GoBtnClick(); });
  AddBtn = ToolButton(parent, QStyle::SP_FileDialogNewFolder, "Subscribe to current Site", [this] { AddBtnClick(); });
  GoBtn->setObjectName("GoBtn");
  AddBtn->setObjectName("AddBtn");
  AddBtn->setEnabled(false);
  row.addWidget(GoBtn);
  row.addWidget(AddBtn);
  BackBtn = ToolButton(parent, QStyle::SP_ArrowBack, "Back", [this] { BackBtnClick(); });
  ForwardBtn = ToolButton(parent, QStyle::SP_ArrowForward, "Forward", [this] { ForwardBtnClick(); });
  StopBtn = ToolButton(parent, QStyle::SP_BrowserStop, "Stop", [this] { StopBtnClick(); });
  RefreshBtn = ToolButton(parent, QStyle::SP_BrowserReload, "Refresh", [this] { RefreshBtnClick(); });
  QuoteBtn = ToolButton(parent, QStyle::SP_FileDialogContentsView, "Find on this Page", [this] { QuoteBtnClick(); });
  CloseAllTabsBtn =
      ToolButton(parent, QStyle::SP_DialogCloseButton, "Close all Tabs", [this] { CloseAllTabsBtnClick(); });
  LocalSearchBtn =
      ToolButton(parent, QStyle::SP_FileDialogDetailedView, "Search for Topic or Date range on Internal Headlines",
                 [this] { LocalSearchBtnClick(); });
  SearchTopicBtn = ToolButton(parent, QStyle::SP_FileDialogInfoView, "Click to Search for Feeds on a Topic",
                              [this] { SearchTopicBtnClick(); });
  // Made directly rather than through ToolButton, so it has no click handler: it only shows.
  SearchingLED = new QToolButton(parent);
  SearchingLED->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  SearchingLED->setAutoRaise(true);
  SearchingLED->hide();
  ZoomBtn = ToolButton(parent, QStyle::SP_TitleBarMaxButton, "Zoom", [this] { ZoomBtnClick(); });
  UnZoomBtn = ToolButton(parent, QStyle::SP_TitleBarNormalButton, "Normal Size", [this] { UnZoomBtnClick(); });
  for (QToolButton* button : {BackBtn, ForwardBtn, StopBtn, RefreshBtn, ZoomBtn, UnZoomBtn, QuoteBtn, CloseAllTabsBtn,
                              LocalSearchBtn, SearchTopicBtn, SearchingLED})
    row.addWidget(button);
  // Zoom is off at start; ZoomBtnClick and UnZoomBtnClick swap these two buttons.
  UnZoomBtn->hide();
  BackBtn->setObjectName("BackBtn");
  ForwardBtn->setObjectName("ForwardBtn");
  StopBtn->setObjectName("StopBtn");
  LocalSearchBtn->setObjectName("LocalSearchBtn");
  SearchTopicBtn->setObjectName("SearchTopicBtn");
  SearchingLED->setObjectName("SearchingLED");
  CloseAllTabsBtn->setObjectName("CloseAllTabsBtn");
  // The first tab is shown at start, so these buttons wait. An extra tab shows Back and Forward,
  // two or more extra tabs show Close all, and ShowProgress shows Stop while a page loads.
  for (QToolButton* button : {BackBtn, ForwardBtn, StopBtn, CloseAllTabsBtn}) button->hide();
}

// Must run before any tab is opened: it records the browser ActiveTabBrowser holds now as
// hiddenBrowser_. TabBrowser and CloseTab fall back to that browser once ActiveTabBrowser has
// moved on to real tabs.
void TForm1::ConnectBrowsers(QWidget* parent, QBoxLayout& layout) {
  hiddenBrowser_ = ActiveTabBrowser;
  // The engine reads cancel as soon as this returns, so the decision is made here synchronously;
  // only its follow-up is deferred.
  Web1->OnBeforeNavigate2 = [this](const QString& url, bool& cancel) {
    Guarded([&] { Web1BeforeNavigate2(url, cancel); });
  };
  Web1->OnNewWindow2 = [this](const QString& url, bool userInitiated, TWebBrowser*& openIn) {
    Guarded([&] { NewWindow(*Web1, url, userInitiated, openIn); });
  };
  connect(Web1, &TWebBrowser::DocumentComplete, this, [this] { Guarded([this] { Web1DocumentComplete(); }); });
  // The first tab's progress shows only while that tab is current. Tabs filter theirs with
  // isCurrent in ConnectTabBrowser.
  connect(Web1, &TWebBrowser::ProgressChange, this, [this](int progress) {
    if (PageControl->currentIndex() == 0) ShowProgress(progress);
  });
  // While zoom is on, each new page of the first tab gets the settings' zoom again.
  connect(Web1, &TWebBrowser::NavigateComplete2, this, [this] {
    if (ZoomInEffect) Web1->SetZoom(state.Setup.ZoomFactor);
  });
  // The download requests come from a source shared by every browser. OfferToSave shows a dialog,
  // so it waits for the event loop.
  connect(&TWebBrowser::DownloadRequests(), &TDownloadRequests::Requested, this,
          [this](const QString& url) { Later(this, [this, url] { OfferToSave(url); }); });
  // A click in a page lets pages offer files again after the user cancelled one.
  connect(Web1, &TWebBrowser::UserClicked, this, [this] { saveOffers_.Clicked(); });

  // A tab's close button first makes that tab current, because CloseTabBtnClick acts on the
  // current tab. On the first tab this returns it to the feed list rather than closing it.
  PageControl->setTabsClosable(true);
  connect(PageControl, &QTabWidget::tabCloseRequested, this, [this](int index) {
    PageControl->setCurrentIndex(index);
    Guarded([this] { CloseTabBtnClick(); });
  });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { Guarded([this] { PageControlChange(); }); });

  // The find bar searches the current browser as the user types, Return searches again, and Escape
  // clears the highlight with an empty search and hides the bar.
  FindBar = new QWidget(parent);
  FindBar->setObjectName("FindBar");
  auto* findRow = new QHBoxLayout(FindBar);
  findRow->setContentsMargins(2, 0, 2, 0);
  findRow->addWidget(new QLabel("Find:", FindBar));
  FindText = new QLineEdit(FindBar);
  FindText->setObjectName("FindText");
  findRow->addWidget(FindText, 1);
  connect(FindText, &QLineEdit::textChanged, this, [this](const QString& text) { CurrentBrowser().findText(text); });
  connect(FindText, &QLineEdit::returnPressed, this, [this] { CurrentBrowser().findText(FindText->text()); });
  auto* closeFind = new QShortcut(QKeySequence(Qt::Key_Escape), FindText);
  connect(closeFind, &QShortcut::activated, this, [this] {
    CurrentBrowser().findText(QString());
    FindBar->hide();
  });
  FindBar->hide();
  layout.addWidget(FindBar);

  // Graph and the "Pop" flag share the status bar's corner; ShowProgress keeps Graph hidden while
  // the flag is up.
  Graph = new QProgressBar(this);
  Graph->setObjectName("Graph");
  Graph->setMaximumWidth(80);
  Graph->setTextVisible(false);
  Graph->hide();
  GraphPanel = new QLabel("Pop", this);
  GraphPanel->setObjectName("GraphPanel");
  GraphPanel->setFixedSize(24, 20);
  GraphPanel->setAlignment(Qt::AlignCenter);
  GraphPanel->setStyleSheet("color: purple; background: yellow;");
  GraphPanel->hide();
  statusBar()->addPermanentWidget(Graph);
  statusBar()->addPermanentWidget(GraphPanel);
  // Single-shot: every RaisePopFlag restarts it, so the flag stays up kPopFlagMs after the last
  // blocked pop-up.
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(kPopFlagMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });

  // Return in the address box acts as the Go button.
  connect(Site->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([this] { GoBtnClick(); }); });
  connect(Site, &QComboBox::editTextChanged, this, [this] { SiteChange(); });
  // WidgetWithChildrenShortcut lets Ctrl+Del fire while the combo's own line edit has the focus.
  auto* deleteEntry = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), Site);
  deleteEntry->setContext(Qt::WidgetWithChildrenShortcut);
  connect(deleteEntry, &QShortcut::activated, this, [this] { Guarded([this] { SiteDeleteEntry(); }); });
  // A selected topic searches the stored headlines for itself.
  LocalSearchSeam = [this](const std::string& phrase, bool caseSensitive) { LocalSearch({"", phrase, caseSensitive}); };
  // The tree menu's "Add Feed" subscribes through the address box.
  AddBtnClickSeam = [this] { NMSubscribeClick(); };

  // Which of the two buttons is visible is the blocking state. PopBtnStop showing means blocking
  // is on, and NewWindow reads it that way.
  connect(PopBtnGo, &QToolButton::clicked, this, [this] { Guarded([this] { PopBtnGoClick(true); }); });
  connect(PopBtnStop, &QToolButton::clicked, this, [this] { Guarded([this] { PopBtnGoClick(false); }); });
}

// Tab 0 is the first tab; with three tabs in all this gives 2.
int TForm1::ExtraTabs() const { return PageControl->count() - 1; }

// indexOf > 0 checks that ActiveTabBrowser is still an extra tab. Otherwise the hidden browser
// answers, so callers always get a browser.
TWebBrowser& TForm1::TabBrowser() {
  return ActiveTabBrowser && PageControl->indexOf(ActiveTabBrowser) > 0 ? *ActiveTabBrowser : *hiddenBrowser_;
}

// An extra tab being current is enough for TabBrowser, because PageControlChange sets
// ActiveTabBrowser on every change of tab.
TWebBrowser& TForm1::CurrentBrowser() { return PageControl->currentIndex() > 0 ? TabBrowser() : *Web1; }

// The window's state is gathered into a LinkContext and the decision is made from it alone. Every
// action but Pass cancels the navigation. Refuse does nothing more; the others run their fetch,
// question or tab later through Later.
void TForm1::Web1BeforeNavigate2(const QString& url, bool& cancel) {
  LinkContext context;
  context.firstTabCaption = FirstTabCaption().toStdString();
  context.extraTabActive = PageControl->currentIndex() > 0;
  context.navigatePassThrough = NavigatePassThrough;
  context.multipleTabs = state.Setup.MultipleTabs;
  context.extraTabs = ExtraTabs();
  context.podTypes = state.Setup.PodTypes;
  context.ownFolders = OwnFolders();
  const LinkDecision decision = app::Web1BeforeNavigate2(context, url.toStdString());
  cancel = decision.action != LinkAction::Pass;
  switch (decision.action) {
    case LinkAction::Pass:
    case LinkAction::Refuse: return;
    case LinkAction::Enclosure: return Later(this, [this, address = decision.url] { FollowEnclosureLink(address); });
    case LinkAction::Probe: return Later(this, [this, address = decision.url] { ProbeLink(address); });
    case LinkAction::Mail: return Later(this, [this, address = decision.url] { OpenMailLink(address); });
    // The feed list: the tree is shrunk, the first tab is captioned as the feed list, and the
    // address box is emptied.
    case LinkAction::ShowFeedList:
      return Later(this, [this] {
        ShrinkBtnClick();
        SetFirstTab(Q(kFeedsCaption), -1);
        Site->setEditText(QString());
      });
    // decision is copied into the handler because this local is gone by the time the handler runs.
    case LinkAction::SelectTreeNode:
      return Later(this, [this, decision] {
        SelectNamedNode(decision.tree == LinkTree::Topics ? *TopicView : *SourceView, decision.name);
      });
    // The caption comes from the link's item when the first tab shows an article file. Without
    // one, a new tab is named "untitled", while a reused tab gets an empty caption, which
    // titleChanged fills with the page's title as soon as it arrives.
    case LinkAction::OpenInNewTab:
    case LinkAction::OpenInLastTab: {
      const bool reuse = decision.action == LinkAction::OpenInLastTab;
      // The tab is named by the item whose link this is, when the first tab shows an article file.
      std::optional<std::string> title;
      if (const auto page = LocalAddress::Parse(Web1->LocationURL().toStdString()))
        title = LinkTitle(page->File(), decision.url);
      const QString caption = title ? Q(*title) : reuse ? QString() : Q(kUntitledTabCaption);
      return Later(this, [this, address = Q(decision.url), caption, reuse] { OpenLinkInTab(address, caption, reuse); });
    }
  }
}

// The status bar names the link after the outcome, e.g. "Handed to the mail program: " followed by
// the mailto: address.
void TForm1::OpenMailLink(const std::string& link) {
  const QString said =
      QDesktopServices::openUrl(QUrl(Q(link))) ? QStringLiteral("Handed to the mail program: ") : Q(kNoMailProgramText);
  BrowserStatusPanel->setText(said + Q(link));
}

// The loop keeps the last match, so with nodes "A", "News", "B", "News" the node is 3. With no
// match it is node 0, and an empty tree is left alone. The index is stored for that tree before
// its articles or topics are loaded.
void TForm1::SelectNamedNode(ListTreeView& view, const std::string& name) {
  const ListTree& tree = view.tree();
  if (tree.empty()) return;
  int node = 0;
  for (int i = 0; i < tree.size(); ++i)
    if (tree.node(i).text == name) node = i;
  view.SelectNode(node);
  view.expand(view.currentIndex());
  (&view == SourceView ? state.SelectedSourceIndex : state.SelectedTopicIndex) = node;
  if (&view == SourceView)
    LoadArticles();
  else
    LoadTopics();
}

// Each tab is silent and connected before it is added, so its first signals already reach the
// window's handlers.
TWebBrowser* TForm1::AddTab(const QString& caption) {
  auto* browser = new TWebBrowser(BrowserRole::WebPages, PageControl);
  browser->setObjectName("WebTab");
  browser->Silent = true;
  ConnectTabBrowser(*browser);
  PageControl->addTab(browser, Caption(caption));
  return browser;
}

// Reusing needs an extra tab to exist; with none, a new tab is made even when reuse was asked. A
// reused tab keeps its browser and only gets a new caption.
void TForm1::OpenLinkInTab(const QString& url, const QString& caption, bool reuseLastTab) {
  TWebBrowser* browser = nullptr;
  if (reuseLastTab && ExtraTabs() > 0) {
    const int last = PageControl->count() - 1;
    PageControl->setTabText(last, Caption(caption));
    browser = static_cast<TWebBrowser*>(PageControl->widget(last));
  } else {
    browser = AddTab(caption);
  }
  browser->Navigate(url);
  ActiveTabBrowser = browser;
  PageControl->setCurrentWidget(browser);
  // Close all appears only with at least two extra tabs (count 3 or more).
  CloseAllTabsBtn->setVisible(PageControl->count() > 2);
  BackBtn->show();
  ForwardBtn->show();
}

// The tab is held through a QPointer: CloseTab deletes tabs later, and every deferred handler
// checks that its tab still lives. isCurrent is false once the tab is gone.
void TForm1::ConnectTabBrowser(TWebBrowser& browser) {
  QPointer<TWebBrowser> tab(&browser);
  auto isCurrent = [this, tab] { return tab && PageControl->currentWidget() == tab; };
  // Any navigation starting or finishing in a tab clears NavigatePassThrough. ProbeLink sets that
  // flag for the one first-tab navigation that follows a probe.
  browser.OnBeforeNavigate2 = [this](const QString&, bool&) { NavigatePassThrough = false; };
  browser.OnNewWindow2 = [this, tab](const QString& url, bool userInitiated, TWebBrowser*& openIn) {
    Guarded([&] { NewWindow(*tab, url, userInitiated, openIn); });
  };
  connect(&browser, &TWebBrowser::NavigateComplete2, this, [this] { NavigatePassThrough = false; });
  // The caption names the link that opened the tab until the user moves on inside it (or, with no link
  // title, at once): then it follows the page shown, an error page included.
  connect(&browser, &QWebEngineView::titleChanged, this, [this, tab](const QString& title) {
    // index < 0 once the tab has been removed. The caption follows the page only after the user
    // has moved on in the tab, or when the tab has no caption.
    const int index = PageControl->indexOf(tab);
    if (title.isEmpty() || index < 0) return;
    if (tab->history()->count() > 1 || PageControl->tabText(index).isEmpty())
      PageControl->setTabText(index, Caption(title));
  });
  // An image leaves the address box untouched. The subscribe lamp is tried only for the tab
  // TabBrowser returns, the active one. A page that reads as a feed asks to subscribe later, and
  // only if the tab still exists.
  connect(&browser, &TWebBrowser::DocumentComplete, this, [this, tab](TWebBrowser*, const QString& url) {
    Guarded([&] {
      BackBtn->show();
      ForwardBtn->show();
      RefreshBtn->setEnabled(true);
      if (ZoomInEffect) tab->SetZoom(state.Setup.ZoomFactor);
      // Reading pages in a tab counts as browsing, as on the first tab: an automatic poll waits.
      NoteBrowsing();
      if (IsImageAddress(url)) return;
      Site->setEditText(tab->LocationURL());
      if (tab != &TabBrowser()) return;
      ShowSubscribeLamp(*tab, [this, tab] {
        Later(this, [this, tab] {
          if (tab) AskToSubscribe(tab->LocationURL());
        });
      });
    });
  });
  // Command 1 sets Forward and any other command sets Back. Tag keeps bit 1 for Back and bit 2 for
  // Forward (Back on, Forward off gives 1), which PageControlChange restores. Both off leaves Tag
  // as it was.
  connect(&browser, &TWebBrowser::CommandStateChange, this, [this, tab, isCurrent](int command, bool enable) {
    if (!isCurrent()) return;
    (command == 1 ? ForwardBtn : BackBtn)->setEnabled(enable);
    const int history = (BackBtn->isEnabled() ? 1 : 0) | (ForwardBtn->isEnabled() ? 2 : 0);
    if (history != 0) tab->Tag = history;
  });
  // Progress and status text of a tab in the background are ignored.
  connect(&browser, &TWebBrowser::ProgressChange, this, [this, isCurrent](int progress) {
    if (isCurrent()) ShowProgress(progress);
  });
  connect(&browser, &TWebBrowser::StatusTextChange, this, [this, isCurrent](const QString& text) {
    if (isCurrent()) BrowserStatusPanel->setText(text);
  });
  connect(&browser, &TWebBrowser::UserClicked, this, [this] { saveOffers_.Clicked(); });
  // A page that closes its own window leaves its tab bare: the tab goes.
  connect(browser.page(), &QWebEnginePage::windowCloseRequested, this, [this, tab] {
    Later(this, [this, tab] {
      if (tab) CloseTab(*tab);
    });
  });
}

// openIn stays null unless set at the end, and then the engine opens no window. A user's click
// goes through Web1, so Web1BeforeNavigate2 decides what the address becomes. With blocking on,
// the asking browser is silenced and the flag raised. Otherwise a page may add up to
// kMaxPagePopups extra tabs; with 10 open, the request is dropped.
void TForm1::NewWindow(TWebBrowser& from, const QString& url, bool userInitiated, TWebBrowser*& openIn) {
  openIn = nullptr;
  if (userInitiated) {
    // The user's click opens the address as a link of the first tab would: in a tab, or asking to subscribe.
    if (IsWebAddress(url.toStdString())) Later(this, [this, url] { Web1->Navigate(url); });
    return;
  }
  if (PopBtnStop->isVisible()) {
    from.Silent = true;
    RaisePopFlag();
    return;
  }
  if (TabNavigationAllowed(url.toStdString()) && ExtraTabs() < kMaxPagePopups) openIn = AddTab(Q(kUntitledTabCaption));
}

// AddBtnClick reads the address from the box, so the box must be set before calling it.
void TForm1::AskToSubscribe(const QString& address) {
  if (!ConfirmYesNo(Q(kSubscribeQuestion), this)) return;
  Site->setEditText(address);
  AddBtnClick();
}

// The history is read from its file on every Go. The combo is rebuilt from it, and the typed text
// is put back because clear() empties it. A storing failure is shown, yet a navigation the outcome
// names still goes ahead.
void TForm1::GoBtnClick() {
  HistoryList history(state.AppFolder / kAddressLogName, kAddressHistorySize);
  history.Load();
  const SingleFetchSettings settings = FetchSettings(state);
  const QString typed = Site->currentText();
  const SingleFetchOutcome outcome = app::GoBtnClick(
      typed.toStdString(), history, *HttpCli1, loop_,
      [this]() -> xml::TXpDocument& { return state.SourceDom->dom().Document(); }, dates_, settings);
  Site->clear();
  for (const std::string& entry : history.entries()) Site->addItem(Q(entry));
  Site->setEditText(typed);
  if (!outcome.failure.empty())
    BrowserStatusPanel->setText("The feed " + typed + " was not stored: " + Q(outcome.failure));
  if (outcome.navigate.empty()) return;
  // A web page goes through the first tab, which opens it in a tab; an article file shows where the user is,
  // on the first tab under the feed's name.
  if (outcome.webPage) return Web1->Navigate(Q(outcome.navigate));
  // With an extra tab current, the article file opens in that tab.
  if (PageControl->currentIndex() > 0) return TabBrowser().Navigate(Q(outcome.navigate));
  ShowInFirstTab(ShowFetchedFeed(outcome, typed.toStdString()));
}

// The lamp follows what the text looks like; no fetch is made.
void TForm1::SiteChange() { AddBtn->setEnabled(SiteLooksLikeFeed(Site->currentText().toStdString())); }

// An address that is not in the history changes nothing. Otherwise the shortened history is saved
// and the combo rebuilt with an empty box.
void TForm1::SiteDeleteEntry() {
  HistoryList history(state.AppFolder / kAddressLogName, kAddressHistorySize);
  history.Load();
  if (!history.Remove(Site->currentText().toStdString())) return;
  history.Save();
  Site->clear();
  for (const std::string& entry : history.entries()) Site->addItem(Q(entry));
  Site->setEditText(QString());
}

// An empty box is filled from the active extra tab whenever extra tabs exist (even when the first
// tab is current), and from Web1 otherwise. A picked index of -1 means no category target.
void TForm1::AddBtnClick() {
  // The refusals come before the category picker, which would otherwise be asked for in vain.
  if (state.Setup.NetworkClientMode) return ShowMessage(Q(kNetworkClientAddFeedRefusal), kMbIconExclamation, this);
  if (Site->currentText().trimmed().isEmpty())
    Site->setEditText((ExtraTabs() > 0 ? TabBrowser() : *Web1).LocationURL());
  if (Site->currentText().trimmed().isEmpty()) return ShowMessage(Q(kEnterAddressMessage), kMbIconExclamation, this);
  TAddForm picker(*SourceView, state.AppFolder, this);
  const CategoryPick pick = picker.Execute();
  if (!pick.SubscribeConfirmed) return;
  Subscribe(RequestAddress(Site->currentText()),
            pick.SelectedSourceIndex >= 0 ? std::optional<int>(pick.SelectedSourceIndex) : std::nullopt);
}

// A cancelled box does nothing. The feed is placed by the feed tree's selected node, if any.
void TForm1::NMSubscribeClick() {
  const auto address = InputBox(Q(kAddFeedCaption), Q(kAddFeedPrompt), Site->currentText(), this);
  if (!address) return;
  Site->setEditText(*address);
  Subscribe(RequestAddress(*address), SourceView->SelectedNode());
}

void TForm1::LocalSearchBtnClick() {
  TLocalSearchForm form(state.AppFolder, this);
  if (const std::optional<LocalSearchRequest> request = form.Execute()) LocalSearch(*request);
}

// The LED is re-enabled when put away, because SearchTopicBtnClick dims it before a search.
void TForm1::ShowSearching(QToolButton& button, bool busy) {
  if (busy) {
    button.hide();
    SearchingLED->show();
    return;
  }
  SearchingLED->hide();
  SearchingLED->setEnabled(true);
  button.show();
}

// The buttons are restored on both paths, so an exception cannot leave the LED in place of the
// button. A failure is logged with the search address and then shown.
void TForm1::SearchTopicBtnClick() {
  if (state.Setup.FeedEngineTemplate.empty()) {
    ShowMessage(Q(kNoFeedEngineMessage), kMbIconExclamation, this);
    return;
  }
  const std::optional<QString> topic = InputBox(Q(kFeedSearchCaption), Q(kFeedSearchPrompt), QString(), this);
  if (!topic) return;
  SearchingLED->setEnabled(false);
  ShowSearching(*SearchTopicBtn, true);
  const std::string address = FeedSearchAddress(state.Setup.FeedEngineTemplate, topic->toStdString());
  SingleFetchOutcome outcome;
  try {
    outcome = SearchFeedsOnTopic(
        state.Setup.FeedEngineTemplate, topic->toStdString(), *HttpCli1, loop_,
        [this]() -> xml::TXpDocument& { return state.SourceDom->dom().Document(); }, dates_, FetchSettings(state));
  } catch (...) {
    ShowSearching(*SearchTopicBtn, false);
    throw;
  }
  ShowSearching(*SearchTopicBtn, false);
  if (const std::string failure = FeedSearchFailure(outcome); !failure.empty()) {
    LogError(FeedSearchLogLine(address, outcome));
    return ShowMessage(Q(failure), kMbIconExclamation, this);
  }
  // A web page answered goes from the first tab into a tab of its own; the found feeds show on the first tab.
  if (outcome.webPage) return Web1->Navigate(Q(outcome.navigate));
  // The found feeds show on the first tab, so it is brought forward first.
  PageControl->setCurrentIndex(0);
  ShowInFirstTab(ShowFetchedFeed(outcome, address));
}

// A request with neither hours nor phrase does nothing. The window title is saved and replaced
// with the searching caption plus the prepared phrase. done restores it, the button and the panel
// border whether the search returns or throws. The LED follows the search's lit/unlit callback.
void TForm1::LocalSearch(const LocalSearchRequest& request) {
  if (request.hours.empty() && request.phrase.empty()) return;
  const QString caption = windowTitle();
  const std::string searched =
      request.phrase.empty() ? "" : PrepareSearchPhrase(request.phrase, request.caseSensitive).text;
  setWindowTitle(Q(std::string(kSearchingCaption) + searched));
  ShowSearching(*LocalSearchBtn, true);
  WebPanel->SetBusy(true);
  PageControl->setCurrentIndex(0);
  std::optional<LocalSearchResult> result;
  auto done = [&] {
    setWindowTitle(caption);
    ShowSearching(*LocalSearchBtn, false);
    WebPanel->SetBusy(false);
  };
  try {
    result = app::LocalSearch(request, {state.SourceFileName, state.NewsFolder, state.AppFolder}, dates_,
                              [this](bool lit) { SearchingLED->setEnabled(lit); });
  } catch (...) {
    done();
    throw;
  }
  done();
  Site->setEditText(QString());
  // The address box is cleared even when there is no result. With a result, the first tab shows
  // the page under its title with image 5.
  if (!result) return;
  SetFirstTab(Q(result->title), 5);
  Web1->Navigate(LocalAddress(result->page));
}

// The subscription asks for messages, log lines and the feed edit dialog through these callbacks
// and uses the HttpAdd client. A web page answered is shown through Web1. The tree is reloaded for
// the target, with -1 when there was none.
void TForm1::Subscribe(const std::string& address, std::optional<int> target) {
  SubscribeUi ui;
  ui.showMessage = [this](std::string_view message) { ShowMessage(Q(message), kMbIconExclamation, this); };
  ui.logError = [this](std::string_view line) { LogError(line); };
  ui.editFeed = [this](FeedEditValues& values) { EditForm->Execute(values); };
  const SingleFetchSettings settings = FetchSettings(state);
  const SubscribeOutcome outcome =
      app::AddBtnClick(state.SourceDom, SourceView->tree(), target, address, *HttpAdd, loop_, dates_, settings, ui);
  if (!outcome.webPage.empty()) Web1->Navigate(Q(outcome.webPage));
  AfterEdit(*SourceView, {outcome.status, target.value_or(-1), true});
}

// A feed asks to subscribe, and the flag stays clear. Anything else sets NavigatePassThrough
// first, so the LinkContext of the navigation it starts lets the link through instead of probing
// it again.
void TForm1::ProbeLink(const std::string& url) {
  if (app::ProbeLink(*HttpTest, url, loop_) == ProbeResult::AskToSubscribe) {
    Site->setEditText(Q(url));
    AskToSubscribe(Q(url));
    NavigatePassThrough = false;
    return;
  }
  NavigatePassThrough = true;
  Web1->Navigate(Q(url));
}

// An answer known from the address alone sets the lamp either way. Otherwise the page is read
// asynchronously, and the lamp is only ever lit on that path (text that is XML), never put out.
void TForm1::ShowSubscribeLamp(TWebBrowser& browser, std::function<void()> onFeed) {
  if (const auto lit = SubscribeLampForPage(browser.LocationURL().toStdString(), FirstTabPages()))
    return AddBtn->setEnabled(*lit);
  browser.ReadPage(
      [this, page = QPointer<TWebBrowser>(&browser), onFeed = std::move(onFeed)](bool hasText, bool isXml) {
        // Also answered with nothing when the page goes: the lamp stays.
        if (!page || !hasText || !isXml) return;
        AddBtn->setEnabled(true);
        if (onFeed) onFeed();
      });
}

// Neither file: pages nor the empty page of a feed being fetched overwrite the address box.
void TForm1::Web1DocumentComplete() {
  RefreshBtn->setEnabled(true);
  NoteBrowsing();
  ShowSubscribeLamp(*Web1);
  // The empty page an unstored feed shows while it is fetched leaves the feed's address in the box.
  const QString location = Web1->LocationURL();
  if (!location.contains("file:") && !Web1->ShowsEmptyPage()) Site->setEditText(location);
}

// Only values strictly between 0 and 100 count as loading: 0 and 100 both hide Graph and Stop and
// bring back Refresh.
void TForm1::ShowProgress(int progress) {
  Graph->setValue(progress);
  const bool loading = progress > 0 && progress < 100;
  Graph->setVisible(loading && !GraphPanel->isVisible());
  StopBtn->setVisible(loading);
  RefreshBtn->setVisible(!loading);
}

// Index -1 (no tabs) is treated as the first tab. An extra tab restores its Back and Forward from
// the Tag bits that CommandStateChange saved.
void TForm1::PageControlChange() {
  const int index = PageControl->currentIndex();
  if (index <= 0) {
    BackBtn->hide();
    ForwardBtn->hide();
    CloseAllTabsBtn->hide();
  } else {
    auto* browser = static_cast<TWebBrowser*>(PageControl->widget(index));
    ActiveTabBrowser = browser;
    BackBtn->show();
    ForwardBtn->show();
    CloseAllTabsBtn->setVisible(PageControl->count() > 2);
    BackBtn->setEnabled(browser->Tag & 1);
    ForwardBtn->setEnabled(browser->Tag & 2);
  }
  // What was changed in the settings file meanwhile takes effect.
  UpdateSetup();
}

// On the first tab the close button shows the feed list again, unless it already shows it. An
// extra tab is stopped and then closed.
void TForm1::CloseTabBtnClick() {
  if (PageControl->currentIndex() == 0) {
    if (FirstTabCaption() == Q(kFeedsCaption)) return;
    SetFirstTab(Q(kFeedsCaption), -1);
    Web1->Navigate(LocalAddress(state.SourceFileName));
    return;
  }
  Site->setEditText(QString());
  StopBtnClick();
  CloseTab(TabBrowser());
}

// Index <= 0 protects the first tab and ignores a browser that is not a tab. deleteLater lets this
// run from the tab's own signal. The left neighbour becomes current: closing tab 2 selects tab 1.
void TForm1::CloseTab(TWebBrowser& browser) {
  const int index = PageControl->indexOf(&browser);
  if (index <= 0) return;
  if (ActiveTabBrowser == &browser) ActiveTabBrowser = hiddenBrowser_;
  PageControl->removeTab(index);
  browser.deleteLater();
  PageControl->setCurrentIndex(index - 1);
  PageControlChange();
  if (PageControl->count() < 3) CloseAllTabsBtn->hide();
}

// Runs from the last tab down, because CloseTab shifts the later indexes. A tab with no history
// that is not loading counts as bare.
void TForm1::CloseBareTabs() {
  bool closed = false;
  for (int index = PageControl->count() - 1; index > 0; --index) {
    auto& tab = *static_cast<TWebBrowser*>(PageControl->widget(index));
    if (tab.history()->count() > 0 || tab.page()->isLoading()) continue;
    CloseTab(tab);
    closed = true;
  }
  if (closed) ShowTabState();
}

// Only from an extra tab. Tab 1 is closed repeatedly until the first tab alone remains.
void TForm1::CloseAllTabsBtnClick() {
  if (PageControl->currentIndex() <= 0) return;
  StopBtnClick();
  while (PageControl->count() > 1) CloseTab(*static_cast<TWebBrowser*>(PageControl->widget(1)));
  PageControlChange();
  ShowTabState();
}

// The first tab's box gets back the feed address kept in firstTabAddress_, which is empty for
// lists and results.
void TForm1::ShowTabState() {
  if (PageControl->currentIndex() > 0) {
    Site->setEditText(TabBrowser().LocationURL());
    return ShowSubscribeLamp(TabBrowser());
  }
  Site->setEditText(Q(firstTabAddress_));
  ShowSubscribeLamp(*Web1);
}

// The box is emptied; the tab's DocumentComplete fills it with the new address.
void TForm1::BackBtnClick() {
  CurrentBrowser().GoBack();
  Site->setEditText(QString());
}

void TForm1::ForwardBtnClick() {
  CurrentBrowser().GoForward();
  Site->setEditText(QString());
}

// Stops the poll too, when one exists, along with both browsers.
void TForm1::StopBtnClick() {
  Web1->Stop();
  TabBrowser().Stop();
  if (Poll) Poll->Stop();
  Graph->hide();
  StopBtn->hide();
  RefreshBtn->setEnabled(true);
  RefreshBtn->show();
}

// Only the active extra tab is refreshed, and only when extra tabs exist.
void TForm1::RefreshBtnClick() {
  Web1->Refresh();
  if (ExtraTabs() > 0) TabBrowser().Refresh();
  // The pages come back at their natural size, and the zoom button with them.
  if (ZoomInEffect) UnZoomBtnClick();
}

// With ZoomInEffect set, later pages take the zoom again on load (NavigateComplete2 and the tabs'
// DocumentComplete).
void TForm1::ZoomBtnClick() {
  ZoomInEffect = true;
  Web1->SetZoom(state.Setup.ZoomFactor);
  if (ExtraTabs() > 0) TabBrowser().SetZoom(state.Setup.ZoomFactor);
  ZoomBtn->hide();
  UnZoomBtn->show();
}

void TForm1::UnZoomBtnClick() {
  ZoomInEffect = false;
  Web1->SetZoom(0);
  if (ExtraTabs() > 0) TabBrowser().SetZoom(0);
  UnZoomBtn->hide();
  ZoomBtn->show();
}

void TForm1::QuoteBtnClick() {
  FindBar->show();
  FindText->setFocus();
  FindText->selectAll();
  if (!FindText->text().isEmpty()) CurrentBrowser().findText(FindText->text());
}

// The setting is written to the file at once, so the blocking state survives a restart.
void TForm1::PopBtnGoClick(bool blockingOn) {
  PopBtnStop->setVisible(blockingOn);
  PopBtnGo->setVisible(!blockingOn);
  TIniFile ini(SettingsFileName(state.AppFolder));
  WriteBoolSetting(ini, Setting::NoPop, blockingOn);
  ini.UpdateFile();
}

// Graph is hidden so the flag takes its place. The beep marks each blocked pop-up.
void TForm1::RaisePopFlag() {
  Graph->hide();
  GraphPanel->show();
  QApplication::beep();
  Timer1->start();
}

// Only Web1's silence is lifted here, the browser NewWindow silences when it blocks a pop-up of
// the first tab.
void TForm1::Timer1Timer() {
  GraphPanel->hide();
  Web1->Silent = false;
}

}  // namespace wendrel::app
