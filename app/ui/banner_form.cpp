/*
 * Builds and runs the ticker window, a draggable header strip above a scrolling row of headlines
 * with buttons and a context menu. The constructor builds the widgets, adds two starting items and
 * starts watching screens. ShowFromSettings later reloads items through the given callbacks, reads
 * the saved place and shows the window. Button clicks, menu actions and link clicks run inside
 * Guarded and mostly hand their work to BannerHost's callbacks, each of which may be empty. The
 * place is fitted onto the available screens on each showing and screen change, and written to the
 * settings file on close.
 */
#include "app/ui/banner_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browse/window_place.h"
#include "app/feed/text_direction.h"
#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"
#include "app/store/ticker_lines.h"
#include "app/ui/available_screens.h"
#include "app/ui/guarded.h"
#include "app/widgets/gs_scroller.h"
#include "app/widgets/kel_form_caption.h"
#include "app/widgets/side_grip.h"

namespace wendrel::app {

namespace {

constexpr int kHeaderHeight = 5;
constexpr int kNewsHeight = 20;
// The window's height: the 5-pixel header above the 20-pixel news row, 25 pixels in all.
constexpr int kTickerHeight = kHeaderHeight + kNewsHeight;
constexpr int kButtonSize = 20;
// Fewer headlines than this and the ticker reloads them, or says why there are none.
constexpr int kEnoughHeadlines = 3;

// Put into the first item when a network client holds fewer than kEnoughHeadlines headlines.
constexpr const char* kNetworkClientNotice = "Please ask your Network Administrator to update headlines in Wendrel. ";
constexpr const char* kFirstPollNotice = "Headlines are being updated for initial install - please wait.";

// A flat tool button, size by size pixels, at x along the top of parent, with a standard style
// icon and a tooltip.
QToolButton* Button(QWidget* parent, int x, int size, QStyle::StandardPixmap glyph, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setGeometry(x, 0, size, size);
  button->setIcon(parent->style()->standardIcon(glyph));
  button->setToolTip(hint);
  return button;
}

}  // namespace

TBannerForm::TBannerForm(std::filesystem::path appFolder, BannerHost host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), appFolder_(std::move(appFolder)), host_(std::move(host)) {
  setWindowTitle(QStringLiteral("Wendrel News Ticker"));
  // The ticker is not the program: closing it never ends it.
  setAttribute(Qt::WA_QuitOnClose, false);
  BuildWindow();
  AddDesignItems();
  WatchScreens();
  // A first geometry only; ShowFromSettings places the window from the settings before it is seen.
  setGeometry(211, 809, 870, kTickerHeight);
}

TBannerForm::~TBannerForm() = default;

void TBannerForm::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  HeaderPanel = new QWidget(this);
  HeaderPanel->setFixedHeight(kHeaderHeight);
  HeaderPanel->setAutoFillBackground(true);
  QPalette header = HeaderPanel->palette();
  header.setColor(QPalette::Window, QColor(215, 228, 242));  // the inactive caption's gradient colour
  HeaderPanel->setPalette(header);
  HeaderPanel->setCursor(Qt::SizeAllCursor);
  layout->addWidget(HeaderPanel);

  NewsPanel = new QWidget(this);
  NewsPanel->setFixedHeight(kNewsHeight);
  auto* row = new QHBoxLayout(NewsPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  layout->addWidget(NewsPanel);

  GsScroller1 = new TGsScroller(NewsPanel);
  GsScroller1->SetColor(Qt::white);
  GsScroller1->SetBorderStyle(TBorderStyle::bsNone);
  GsScroller1->SetDirection(TScrollDirection::sdRightLeft);
  GsScroller1->SetScrollSpeed(TScrollSpeed::speed3_Normal);
  GsScroller1->SetOptions(opActiveMouse | opDrawFocus | opExecuteHyperlinks);
  GsScroller1->SetActive(false);
  // Link clicks from the scroller reach GsScroller1HyperlinkClick, which decides what, if
  // anything, is opened.
  GsScroller1->OnHyperlinkClick = [this](TGsScroller&, std::string& link, bool& execute) {
    Guarded([&] { GsScroller1HyperlinkClick(link, execute); });
  };
  row->addWidget(GsScroller1, 1);

  OptionsPanel = new QWidget(NewsPanel);
  OptionsPanel->setFixedWidth(62);
  row->addWidget(OptionsPanel);
  ShrinkBtn = Button(OptionsPanel, 0, kButtonSize, QStyle::SP_TitleBarNormalButton, "Show Wendrel Screen");
  CrawlBtn = Button(OptionsPanel, 20, kButtonSize, QStyle::SP_BrowserReload, "Update Headlines");
  HideTickerBtn = Button(OptionsPanel, 40, kButtonSize, QStyle::SP_TitleBarCloseButton, "Hide News Ticker");
  // Starts hidden; each showing moves it onto the update button's x while it keeps its own y.
  CrawlingLED = Button(OptionsPanel, 51, 22, QStyle::SP_MediaPlay, "Update Articles");
  CrawlingLED->hide();
  connect(ShrinkBtn, &QToolButton::clicked, this, [this] { Guarded([this] { ShrinkBtnClick(); }); });
  connect(CrawlBtn, &QToolButton::clicked, this, [this] { Guarded([this] { CrawlBtnClick(); }); });
  connect(HideTickerBtn, &QToolButton::clicked, this, [this] { Guarded([this] { HideTickerBtnClick(); }); });

  BannerPopup = new QMenu(this);
  PMShowWendrel = BannerPopup->addAction(QStringLiteral("Show Wendrel"));
  PMHideBanner = BannerPopup->addAction(QStringLiteral("Close News Ticker"));
  BannerPopup->addSeparator();
  PMExit = BannerPopup->addAction(QStringLiteral("Exit Wendrel"));
  connect(PMShowWendrel, &QAction::triggered, this, [this] { Guarded([this] { PMShowWendrelClick(); }); });
  connect(PMHideBanner, &QAction::triggered, this, [this] { Guarded([this] { PMHideBannerClick(); }); });
  connect(PMExit, &QAction::triggered, this, [this] { Guarded([this] { PMExitClick(); }); });
  NewsPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request gives a point in NewsPanel's coordinates, and popup takes screen coordinates,
  // hence the mapping.
  connect(NewsPanel, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { BannerPopup->popup(NewsPanel->mapToGlobal(at)); });

  // HeaderPanel becomes the part that moves the window, with the system caption hidden.
  FormCaption = new TKelFormCaption(*this);
  FormCaption->SetWinControl(HeaderPanel);
  FormCaption->SetHideWindowCaption(true);
  FormCaption->SetActive(true);

  LeftGrip = new SideGrip(*this, Qt::LeftEdge);
  RightGrip = new SideGrip(*this, Qt::RightEdge);
}

void TBannerForm::AddDesignItems() {
  struct DesignItem {
    const char* text;
    const char* font;
    int pointSize;
    QColor colour;
    // A reference into host_'s strings, which live as long as the form.
    const std::string& link;
  };
  const DesignItem items[] = {
      {"Headlines need to be updated  - click on Update icon", "Arial", 12, QColor(0, 0, 128), host_.helpPage},
      {"Wendrel home page", "MS Sans Serif", 8, QColor(0, 0, 255), host_.homePage},
  };
  // The help page is listed as the scroller's own link, one of the links TickerClickLink lets
  // through besides web addresses.
  GsScroller1->OwnLinks = {host_.helpPage};
  GsScroller1->Items().BeginUpdate();
  for (const DesignItem& design : items) {
    TScrollerItem& item = GsScroller1->Items().Add();
    item.SetFont(QFont(QString::fromLatin1(design.font), design.pointSize));
    item.SetFontColor(design.colour);
    item.SetBackground(Qt::white);
    item.SetMargin(8);
    item.SetAlignment(TAlignment::taLeftJustify);
    item.SetText1(design.text);
    item.SetHyperlink(design.link);
  }
  GsScroller1->Items().EndUpdate();
}

void TBannerForm::SetTickerItems(const std::vector<TickerItem>& items) {
  TScrollerCollection& row = GsScroller1->Items();
  row.BeginUpdate();
  // Clear also drops the two starting items, so an empty list leaves the row empty.
  row.Clear();
  for (const TickerItem& line : items) {
    TScrollerItem& item = row.Add();
    item.SetFont(QFont(QString::fromStdString(line.fontName), line.fontSize));
    item.SetFontColor(QColor::fromRgb(line.fontColorRgb));
    item.SetBackground(QColor::fromRgb(line.backgroundRgb));
    item.SetMargin(line.margin);
    item.SetText1(IsolatedText(line.text1));
    item.SetHyperlink(line.hyperlink);
  }
  row.EndUpdate();
}

void TBannerForm::ShowFromSettings(const BannerShowing& showing) {
  // Reloading comes first so that the counts below see the reloaded items; with just the two
  // starting items, 2 < kEnoughHeadlines and the ticker file is loaded.
  if (GsScroller1->Items().Count() < kEnoughHeadlines && showing.loadNetworkTicker) showing.loadNetworkTicker();
  int top = 0, left = 0, width = 0;
  {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The defaults put the ticker along the bottom of the primary screen's free area.
    const ScreenSize size{screen.width(), screen.y() + screen.height()};
    TIniFile ini(SettingsFileName(appFolder_));
    top = ReadIntSetting(ini, Setting::TickerTop, size);
    left = ReadIntSetting(ini, Setting::TickerLeft, size);
    width = ReadIntSetting(ini, Setting::TickerWidth, size);
  }
  TScrollerCollection& row = GsScroller1->Items();
  const bool fewHeadlines = row.Count() < kEnoughHeadlines;
  // A notice only replaces the first item's text, and only when at least one item exists. Network
  // clients get the administrator notice. Others with auto-polling get the first-poll notice, and
  // a poll is armed even with no items.
  if (showing.networkClientMode && fewHeadlines && row.Count() > 0) row.Items(0).SetText1(kNetworkClientNotice);
  if (!showing.networkClientMode && fewHeadlines && showing.autoPoll) {
    if (row.Count() > 0) row.Items(0).SetText1(kFirstPollNotice);
    if (showing.armNewTicker) showing.armNewTicker();
  }
  // The saved place is fitted onto the screens before the window appears.
  Place(left, top, width);
  Show();
}

void TBannerForm::Place(int left, int top, int width) {
  // The height is always kTickerHeight; only left, top and width come from the caller.
  const PlaceRect place = FitTickerPlace({left, top, width, kTickerHeight}, AvailableScreens());
  setGeometry(place.left, place.top, place.width, place.height);
}

void TBannerForm::FitOntoScreens() {
  // A hidden ticker is left where it is; showEvent fits it on its next showing.
  if (isVisible()) Place(x(), y(), width());
}

void TBannerForm::WatchScreens() {
  auto watch = [this](QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { FitOntoScreens(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
    watch(screen);
    FitOntoScreens();
  });
  // A removed screen's windows are moved by the toolkit only after this signal, so the fit waits a turn.
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { FitOntoScreens(); }, Qt::QueuedConnection);
  });
}

void TBannerForm::Show() {
  show();
  // raise brings the ticker above windows opened since it was last shown.
  raise();
}

void TBannerForm::Hide() {
  // close runs closeEvent, which writes the place. The top-most flag is dropped, so the next
  // showing goes through showEvent's flag step again.
  close();
  TopMostWindow.SetAlwaysOnTop(false);
}

void TBannerForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first entry sets the flag and returns; the repeat showing that setting it causes runs the
  // steps below.
  if (!TopMostWindow.AlwaysOnTop()) {
    // Changing the flag shows the window again, which comes back here with the flag set.
    TopMostWindow.SetAlwaysOnTop(true);
    return;
  }
  // From here on a place on screen exists to save; closeEvent writes nothing before this.
  shownOnce_ = true;
  CrawlingLED->move(CrawlBtn->x(), CrawlingLED->y());
  FitOntoScreens();
  // Scrolling runs only while the window is shown; hideEvent stops it.
  GsScroller1->SetActive(true);
}

void TBannerForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  GsScroller1->SetActive(false);
}

void TBannerForm::closeEvent(QCloseEvent* event) {
  // The close is always accepted; only the saving depends on shownOnce_.
  event->accept();
  if (!shownOnce_) return;
  Guarded([this] {
    TIniFile ini(SettingsFileName(appFolder_));
    WriteIntSetting(ini, Setting::TickerTop, y());
    WriteIntSetting(ini, Setting::TickerLeft, x());
    WriteIntSetting(ini, Setting::TickerWidth, width());
    ini.UpdateFile();
  });
}

void TBannerForm::PMShowWendrelClick() {
  // The main window is asked to show first, then the ticker hides.
  if (host_.PMShowFormClick) host_.PMShowFormClick();
  Hide();
}

void TBannerForm::PMHideBannerClick() {
  // Without a tray a hidden main window would leave nothing on screen: it comes back instead.
  if (host_.MainWindowReachable && !host_.MainWindowReachable()) {
    PMShowWendrelClick();
    return;
  }
  Hide();
}

void TBannerForm::GsScroller1HyperlinkClick(std::string& hyperlink, bool&) {
  // The main window is asked to show on every link click, even when the link is then turned down.
  if (host_.PMShowFormClick) host_.PMShowFormClick();
  // Only web addresses and the help page are opened, whatever a feed put in the link.
  const std::string link = TickerClickLink(hyperlink, GsScroller1->OwnLinks);
  // An empty result from TickerClickLink means nothing is opened.
  if (!link.empty() && host_.Navigate) host_.Navigate(link);
}

void TBannerForm::CrawlBtnClick() {
  // The update button only passes the click on; polling is the host's work.
  if (host_.CrawlBtnClick) host_.CrawlBtnClick();
}

void TBannerForm::PMExitClick() {
  if (host_.PMExitAppClick) host_.PMExitAppClick();
}

}  // namespace wendrel::app
