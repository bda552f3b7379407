#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QMainWindow>

#include "app/browse/first_tab.h"
#include "app/browse/save_offers.h"
#include "app/feed/clock.h"
#include "app/feed/feed_dates.h"
#include "app/poll/feed_failures.h"
#include "app/poll/poll_events.h"
#include "app/store/list_edit.h"
#include "app/ui/error_log.h"
#include "app/ui/reader_state.h"
#include "app/ui/seams.h"
#include "net/http_cli.h"
#include "platform/message_loop.h"

class QAction;
class QBoxLayout;
class QLineEdit;
class QProgressBar;
class QTimer;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace wendrel::app {

class BusyFrame;
class ListTreeView;
class PollCycle;
class TBannerForm;
class TMainTrayIcon;
class TEditForm;
class TWebBrowser;
struct BannerHost;
struct OpmlUi;
struct LocalSearchRequest;

// What the main window is given: where it keeps its files, where the program lies, and its clock.
struct ReaderEnvironment {
  std::filesystem::path appFolder;
  std::filesystem::path program;  // the executable, named by the error log
  const Clock& clock;
  const TimeZone& zone;
  const char* httpProxy = nullptr;  // the http_proxy variable; nullptr when unset
};

// The reader's main window: the feed and topic trees on the left, the browser tabs on the right, the
// menus, and the commands that tie them to the lists, the settings and the message loop. Its handlers
// are split over main_window*.cpp by area.
class TForm1 : public QMainWindow, public PollEvents {
  Q_OBJECT
 public:
  // Builds the window and runs the start-up (FormCreate), which shows it.
  TForm1(platform::MessageLoop& loop, const ReaderEnvironment& environment, QWidget* parent = nullptr);
  ~TForm1() override;

  ReaderState state;

  // Pieces that other parts of the reader plug in; until then they do nothing.
  TaskIconSeam* TaskIcon = nullptr;
  // Plugs the tray icon in: its activation brings the window back, as the tray's message did.
  void AttachTaskIcon(TaskIconSeam* icon);
  BannerSeam* BannerForm = nullptr;
  std::function<void(const std::string& url)> ShowArticlesSeam;
  std::function<void(const std::string& phrase, bool caseSensitive)> LocalSearchSeam;
  std::function<void()> AddBtnClickSeam;
  std::function<void()> CrawlBtnClickSeam;
  std::function<void()> PMShowBannerClickSeam;
  // A poll follows shortly (the ticker came up nearly empty).
  std::function<void()> ArmNewTickerSeam;
  // The ticker window, once attached.
  TBannerForm* Banner = nullptr;
  // The browser's zoom button state: the page zoom of the settings is in effect.
  bool ZoomInEffect = false;

  // Window parts.
  QSplitter* MainSplitter = nullptr;
  QSplitter* LeftPanel = nullptr;
  QWidget* FeedPanel = nullptr;
  QWidget* TopicPanel = nullptr;
  ListTreeView* SourceView = nullptr;
  ListTreeView* TopicView = nullptr;
  QComboBox* Site = nullptr;
  BusyFrame* WebPanel = nullptr;  // the panel around the browser tabs; its border shows a poll or search at work
  QTabWidget* PageControl = nullptr;
  TWebBrowser* Web1 = nullptr;
  TWebBrowser* ActiveTabBrowser = nullptr;  // the hidden browser of the extra tabs
  QLabel* BrowserStatusPanel = nullptr;
  QToolButton* PopBtnStop = nullptr;
  QToolButton* PopBtnGo = nullptr;
  QToolButton* ShowTickerBtn = nullptr;
  QMenu* NavPopup = nullptr;
  QAction* NMEdit = nullptr;
  QAction* NMRenameCategory = nullptr;
  QAction* NMDelete = nullptr;
  QAction* NMDeleteCategory = nullptr;
  QAction* NMAddFeed = nullptr;
  QAction* NMAddCategory = nullptr;
  QAction* NMUndo = nullptr;
  QAction* MFeeds = nullptr;
  QAction* MPolled = nullptr;
  QAction* MUpdate = nullptr;
  TEditForm* EditForm = nullptr;
  // The poll button with its lamp, and the poll's progress (an enclosure download shows its progress on
  // Graph, stopped by StopBtn).
  QToolButton* CrawlBtn = nullptr;
  QToolButton* CrawlingLED = nullptr;
  QProgressBar* CrawlProgress = nullptr;
  // The poll cycle with its timers (the automatic poll, the time-out sweep), the direct fetch and the
  // enclosure downloads; made once the lists exist.
  std::unique_ptr<PollCycle> Poll;
  // The window's HTTP clients, which take the proxy (GetProxy): the address bar's and the feed search's,
  // subscribing's and the probe's of a link followed from a tab. The poll, the direct fetch and the
  // enclosure downloads make clients of their own, which take none.
  std::unique_ptr<net::THttpCli> HttpCli1, HttpAdd, HttpTest;

  // Start-up.
  void FormCreate();
  // A first start: the lists that are absent are made from the starting lists beside the program.
  void ProvideStartingLists();
  void SetForm();
  // Reads the settings file and applies it: at start-up, after Setup and at every change of tab.
  void UpdateSetup();
  void GetProxy();
  void MSetupClick();

  // The lists and their trees.
  void LoadSource();
  void LoadTopicSource();
  void LoadArticles();
  void LoadTopics();
  void MUndoClick();
  void SourceViewMouseDown(ListTreeView& tree, int node);
  void SourceViewMouseUp(ListTreeView& tree, std::optional<int> node, Qt::MouseButton button);
  void SourceViewExpanded(ListTreeView& tree, int node);
  // A tree that gets the focus: the first tab shows its list when the caption named the other tree's page.
  void SourceViewEnter();
  void TopicViewEnter();
  void ShowTreeEntered(ListKind tree);
  void NavPopupPopup();
  void MEditClick();
  void CollectOpenNodes();
  void FeedTitlePanelClick();
  void TopicTitlePanelClick();
  void ShrinkBtnClick();
  void ShrinkTopicBtnClick();
  void ExpandBtnClick();
  void ExpandTopicBtnClick();

  // Tree edits.
  void NMAddCategoryClick();
  void NMRenamePublisherClick();
  void NMUnsubscribeClick();
  void MAddTopicClick();
  void SourceViewDragDrop(ListTreeView& tree, int dragged, std::optional<int> target);

  // Window states, exit and errors.
  void PMShowFormClick();
  void PMExitAppClick();
  void AppMin();
  void MAboutClick();
  void MHelpTopicsClick();
  void MBugReportClick();
  void MHomePageClick();
  // Where the Help commands and the ticker lead: the help page on the first tab under its own caption; any other
  // address through the first tab's link handling (a web address opens in a tab).
  void NavigateFirstTab(const std::string& address);
  void ApplicationEvents1Exception(const std::string& message);
  // Logs an error the user is not shown in a box; a log that cannot be written is reported once.
  void LogError(std::string_view message);
  void Web1StatusTextChange(const QString& text);
  // Another copy of the program asked this one to come forward.
  void RaiseRequest();

  // The icon in the notification area and its menu.
  void AttachTray(TMainTrayIcon& tray);
  // The ticker window.
  void AttachBanner(TBannerForm& banner);
  // What the ticker window asks of this window.
  BannerHost TickerHost();
  void PMShowBannerClick(bool fromTickerShowTimer = false);
  void MShowTickerClick();
  void ShowTickerBtnClick();
  void TickerShowTimerTimer();
  // Rebuilds the ticker's items from the ticker file; without the file they stay.
  void LoadNetworkTicker();

  // The poll: made at start-up, given the settings, driven by the menu, the ticker and the tree.
  void StartPoll();
  void UpdatePollSetup();
  // With polling on start-up set, one poll shortly (at start-up and after Setup, never at a change of tab).
  void ArmStartPoll();
  void CrawlBtnClick();
  void ShowArticles(const std::string& url);
  // The user loaded a page: automatic polls wait while browsing goes on.
  void NoteBrowsing();
  // A link of an article page; true when it is an enclosure, which is played or saved, not navigated. An
  // enclosure no program plays is said and logged.
  bool FollowEnclosureLink(const std::string& url);
  // A file a page asks for that the engine cannot show (an archive, a document with no viewer): the save dialog,
  // then the file written as an enclosure is. One dialog at a time, and none after the user cancelled one until
  // the user clicks in a page (saveOffers_); a request dropped is said in the status bar.
  void OfferToSave(const QString& url);
  // A topic's "Look up" entry of the tray menu: shows the window and searches the headlines for it.
  void PMSearchClick(const LookUpEntry& entry);

  // What the poll tells the window.
  void OnCycleStarted() override;
  void OnFeedProgress(const std::string& url, int done, int total) override;
  void OnCycleEnded(const CycleResult& result) override;
  void OnShowFile(const std::filesystem::path& articleFile) override;
  void OnDirectFetchFailed(const FeedOutcome& outcome) override;
  void OnNetworkClientReload() override;
  void OnTickerItems(const std::vector<TickerItem>& items) override;
  void OnTopicAlerts(const TopicAlerts& alerts) override;
  void OnDownloadStarted(const std::string& url, const std::filesystem::path& file) override;
  void OnDownloadProgress(long long received, long long total) override;
  void OnDownloadEnded(const DownloadOutcome& outcome) override;
  bool OpenUrl(const std::string& url) override;
  // The browsers (main_window_browse.cpp).
  // The folders whose files the browsers may show: the settings', news and list folders and the program's.
  std::vector<std::filesystem::path> OwnFolders() const;
  // Gives the lists' folders the list sheet from beside the program when they have none.
  void ProvideListSheet();
  QToolButton* GoBtn = nullptr;
  QToolButton* AddBtn = nullptr;
  QToolButton* BackBtn = nullptr;
  QToolButton* ForwardBtn = nullptr;
  QToolButton* StopBtn = nullptr;
  QToolButton* RefreshBtn = nullptr;
  QToolButton* QuoteBtn = nullptr;
  QToolButton* CloseAllTabsBtn = nullptr;
  QToolButton* LocalSearchBtn = nullptr;
  QToolButton* SearchTopicBtn = nullptr;
  // Takes the place of the search button that is busy: dimmed while it works, lit between feeds.
  QToolButton* SearchingLED = nullptr;
  QToolButton* ZoomBtn = nullptr;
  QToolButton* UnZoomBtn = nullptr;
  QLabel* GraphPanel = nullptr;   // the "Pop" flag
  QProgressBar* Graph = nullptr;  // the page's loading progress, or an enclosure download's
  QWidget* FindBar = nullptr;
  QLineEdit* FindText = nullptr;
  QTimer* Timer1 = nullptr;  // takes the "Pop" flag down again
  bool NavigatePassThrough = false;
  // Tabs a page may open on its own while pop-ups are allowed.
  static constexpr int kMaxPagePopups = 10;
  void Web1BeforeNavigate2(const QString& url, bool& cancel);
  // A mailto: link of the first tab: handed to the desktop's mail program, and the status bar says whether one
  // took it.
  void OpenMailLink(const std::string& link);
  // A "||name||" link: selects the last node of that name (none: the first node) and shows it.
  void SelectNamedNode(ListTreeView& tree, const std::string& name);
  // The address bar and subscribing.
  void GoBtnClick();
  void SiteChange();
  void SiteDeleteEntry();
  void AddBtnClick();
  void NMSubscribeClick();
  void Subscribe(const std::string& address, std::optional<int> target);
  // Local search: the dialog first, then the search, whose results the first tab shows.
  void LocalSearchBtnClick();
  void LocalSearch(const LocalSearchRequest& request);
  // Feed search: asks for a topic and shows what the selected search service finds for it as a feed.
  void SearchTopicBtnClick();
  // Hides the search button that is busy and shows the searching lamp in its place, or the other way.
  void ShowSearching(QToolButton& button, bool busy);
  void Web1DocumentComplete();
  // Lights or puts out the subscribe button for the page the browser has finished showing; a web page that
  // reads as a feed lights it, and onFeed follows.
  void ShowSubscribeLamp(TWebBrowser& browser, std::function<void()> onFeed = {});
  void OpenLinkInTab(const QString& url, const QString& caption, bool reuseLastTab);
  // The probe of a link followed while an extra tab is active: a feed asks to subscribe, anything else opens.
  void ProbeLink(const std::string& url);
  void AskToSubscribe(const QString& address);
  void PageControlChange();
  void CloseTabBtnClick();
  void CloseAllTabsBtnClick();
  void CloseTab(TWebBrowser& browser);
  // Closes the tabs whose load has ended with nothing shown: they were opened for a file the engine does not show.
  void CloseBareTabs();
  // The address box and the subscribe button follow the tab now shown, as after closing tabs.
  void ShowTabState();
  void BackBtnClick();
  void ForwardBtnClick();
  // Stops the page loading and an enclosure download.
  void StopBtnClick();
  void RefreshBtnClick();
  void QuoteBtnClick();
  // The zoom of the settings on the pages shown, and off again.
  void ZoomBtnClick();
  void UnZoomBtnClick();
  void PopBtnGoClick(bool blockingOn);
  void RaisePopFlag();
  void Timer1Timer();
  // The browser of the active extra tab while it lives; the hidden browser otherwise.
  TWebBrowser& TabBrowser();
  // Web1 on the first tab, the tab's browser on an extra tab.
  TWebBrowser& CurrentBrowser();
  int ExtraTabs() const;

  // The File menu's OPML commands (main_window_file.cpp).
  void MImportOPMLClick();
  void MImportOPMLMergeClick();
  void MImportOPMLToCategoryClick();
  void MExportOPMLClick();
  void MExportOPMLCategoryClick();
  // The File menu's list files: another feed or topic list in use, or the one in use under another name.
  void MOpenFileClick();
  void MSaveAsClick();
  void MOpenTopicFileClick();
  void MTopicSaveAsClick();
  // Makes the file the feed list (or topic list) in use, now and at the next start, and shows it.
  void UseSourceFile(const std::filesystem::path& list);
  void UseTopicFile(const std::filesystem::path& list);
  // The dialogs an import, an export or a list-file command asks for; tests replace them.
  std::function<OpmlUi()> OpmlDialogsSeam;

  // The first tab's caption, which tells the commands what is shown.
  QString FirstTabCaption() const;
  void SetFirstTab(const QString& caption, int image);
  // Shows what a command decided in the first tab: caption, address box, page, and the fetch or search
  // that follows.
  void ShowInFirstTab(const FirstTabShow& show);
  ReaderPages FirstTabPages() const;
  // The save dialog, preset with a folder and name; none when cancelled, an empty path when OK with no name.
  std::optional<std::filesystem::path> AskSaveFile(const std::filesystem::path& preset);
  // The tree the menu commands act on.
  ListTreeView& ActiveTree();
  bool TopicTreeActive() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildWindow();
  void BuildBrowseButtons(QWidget* parent, QBoxLayout& row);
  void AddOpmlMenus(QMenu& file);
  void AddListFileMenus(QMenu& file);
  OpmlUi OpmlDialogs();
  void ConnectBrowsers(QWidget* parent, QBoxLayout& layout);
  void ConnectTabBrowser(TWebBrowser& browser);
  void NewWindow(TWebBrowser& from, const QString& url, bool userInitiated, TWebBrowser*& openIn);
  TWebBrowser* AddTab(const QString& caption);
  void ShowProgress(int progress);
  void BuildMenus();
  QWidget* BuildTreePanel(const QString& title, ListTreeView* tree, const std::function<void()>& titleClick,
                          const std::function<void()>& shrink, const std::function<void()>& expand);
  void ConnectTree(ListTreeView& tree);
  bool TrayAvailable() const { return TaskIcon && TaskIcon->Available(); }
  // The dialogs and boxes a list edit asks for.
  ListEditUi EditUi();
  ListEdit EditOf(ListTreeView& tree, const ListEditUi& ui);
  void AfterEdit(ListTreeView& tree, const EditOutcome& outcome);
  // Reloads the tree after an edit or its undo, and shows what it selects.
  void ShowAfterEdit(ListTreeView& tree);
  void ReloadTree(ListTreeView& tree);
  void BuildPollButtons(QWidget* parent, QBoxLayout& row);
  void BuildPollIndicators();
  // Lights or puts out both lamps and enables or disables both poll buttons.
  void ShowPolling(bool polling);
  // Takes a feed's outcome: a change of its state is logged, and the feed tree's marks follow.
  void NoteFeedOutcome(const FeedOutcome& outcome);
  // Marks the failing feeds in the feed tree.
  void ShowFeedFailures();

  FeedDates dates_;
  FeedFailures feedFailures_;
  SaveOffers saveOffers_;

  platform::MessageLoop& loop_;
  ErrorLog errorLog_;
  const char* httpProxy_;
  std::filesystem::path programFolder_;
  TWebBrowser* hiddenBrowser_ = nullptr;
  // The address that goes with the first tab's page (a feed's), for the address box when the tab comes
  // back into view; empty for the lists and results.
  std::string firstTabAddress_;
  // The first tab's image for a feed's articles or a search, made once: an icon made for every page shown
  // would leave a pixmap of its own in the cache each time the tab is painted.
  QIcon articlesIcon_;
  // What the last reading of the settings could not do, reported then.
  std::vector<std::string> setupProblems_;
  bool showingError_ = false;
  bool exiting_ = false;
};

}  // namespace wendrel::app
