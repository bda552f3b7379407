#include "app/ui/web_browser.h"

#include <QApplication>
#include <QChildEvent>
#include <QList>
#include <QVariant>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include "app/browse/address_bar.h"
#include "app/browse/link_rules.h"
#include "app/store/local_address.h"
#include "app/ui/page_scheme.h"

namespace wendrel::app {
namespace {

QWebEngineProfile* chosenProfile = nullptr;

// Installs what every profile of the reader needs, once per profile.
QWebEngineProfile* Prepared(QWebEngineProfile* profile) {
  static QList<QWebEngineProfile*> prepared;
  if (prepared.contains(profile)) return profile;
  prepared.append(profile);
  QObject::connect(profile, &QObject::destroyed, [profile] { prepared.removeAll(profile); });
  profile->installUrlSchemeHandler(kLocalSchemeName, &TWebBrowser::LocalPages());
  // A page may not save files on its own: the reader downloads what the user chooses to save itself. The
  // request's page is never asked for: a request that comes after its page has gone has none, and asking crashes.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, [](QWebEngineDownloadRequest* download) {
    download->cancel();
    emit TWebBrowser::DownloadRequests().Requested(LocationOf(download->url()));
  });
  return profile;
}

QWebEngineProfile* CurrentProfile() {
  return Prepared(chosenProfile ? chosenProfile : QWebEngineProfile::defaultProfile());
}

bool IsAboutBlank(const QUrl& url) { return url.toString().compare("about:blank", Qt::CaseInsensitive) == 0; }

// Reads the page in a world of its own, so that it runs with the page's scripts switched off.
constexpr char kReadPageScript[] = R"(
(function() {
  var root = document.documentElement;
  var text = root ? (root.innerText || root.textContent || '') : '';
  var plain = document.contentType === 'text/html' ? '' : text;
  return [text.length > 0, !!document.xmlVersion, plain];
})())";

}  // namespace

TWebPage::TWebPage(QWebEngineProfile* profile, TWebBrowser& browser)
    : QWebEnginePage(profile, &browser), browser_(browser) {
  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) { browser_.NewWindowRequested(request); });
}

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return browser_.BeforeNavigate(url, type, isMainFrame);
}

void TWebPage::javaScriptAlert(const QUrl& origin, const QString& message) {
  if (!browser_.Silent) QWebEnginePage::javaScriptAlert(origin, message);
}

bool TWebPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
  return !browser_.Silent && QWebEnginePage::javaScriptConfirm(origin, message);
}

bool TWebPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                                QString* result) {
  return !browser_.Silent && QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
}

TWebBrowser::TWebBrowser(BrowserRole role, QWidget* parent) : QWebEngineView(parent), role_(role) {
  setObjectName("Web1");
  setMinimumSize(200, 150);
  auto* page = new TWebPage(CurrentProfile(), *this);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, role == BrowserRole::WebPages);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // The engine hands a link of a scheme it does not know to the desktop once the navigation handler lets it by.
  // On the reader's own pages (no script runs there) the user's click on one reaches the handler, which hands
  // mailto: links over itself and refuses the rest; a web page's never go anywhere.
  settings->setUnknownUrlSchemePolicy(role == BrowserRole::OwnPages
                                          ? QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction
                                          : QWebEngineSettings::DisallowUnknownUrlSchemes);
  setPage(page);

  connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
    if (zoom_ != 0) this->page()->setZoomFactor(zoom_);
    emit NavigateComplete2(LocationOf(url));
    ReportHistory();
  });
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    ReportHistory();
    emit DocumentComplete(this, LocationURL());
  });
  connect(this, &QWebEngineView::loadProgress, this, [this](int progress) { emit ProgressChange(progress, 100); });
  // Only a change of the link under the pointer is reported: a new page reports "no link" even where none
  // was, which would wipe whatever the status line said meanwhile.
  connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
    if (url == hoveredLink_) return;
    hoveredLink_ = url;
    emit StatusTextChange(url);
  });
}

TWebBrowser::~TWebBrowser() {
  // The page goes before the view, as the engine expects; what it reports while it goes reaches
  // nobody, since the window around the browser may be half gone.
  disconnect(this, nullptr, nullptr, nullptr);
  delete page();
}

bool TWebBrowser::event(QEvent* event) {
  // The page is drawn by a child widget the engine makes, which gets the mouse: it is watched for clicks.
  if (event->type() == QEvent::ChildAdded)
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      child->installEventFilter(this);
  return QWebEngineView::event(event);
}

bool TWebBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) emit UserClicked();
  return QWebEngineView::eventFilter(watched, event);
}

void TWebBrowser::UseProfile(QWebEngineProfile* profile) { chosenProfile = profile; }

LocalScheme& TWebBrowser::LocalPages() {
  static LocalScheme* scheme = new LocalScheme(qApp);
  return *scheme;
}

TDownloadRequests& TWebBrowser::DownloadRequests() {
  static TDownloadRequests* requests = new TDownloadRequests(qApp);
  return *requests;
}

void TWebBrowser::Navigate(const QString& url) {
  if (const std::optional<LocalAddress> address = LocalAddress::Parse(url.toStdString())) return Navigate(*address);
  Go(QUrl::fromUserInput(url));
}

void TWebBrowser::Navigate(const LocalAddress& address) { Go(LocalSchemeUrl(address)); }

void TWebBrowser::Go(const QUrl& target) {
  requested_ = LocationOf(target);
  load(target);
}

void TWebBrowser::ShowEmptyPage() { Go(QUrl(QStringLiteral("about:blank"))); }

bool TWebBrowser::ShowsEmptyPage() const { return IsAboutBlank(QUrl(LocationURL())); }

void TWebBrowser::GoBack() { back(); }

void TWebBrowser::GoForward() { forward(); }

void TWebBrowser::Refresh() { reload(); }

void TWebBrowser::Stop() { stop(); }

void TWebBrowser::SetZoom(double factor) {
  zoom_ = factor;
  page()->setZoomFactor(factor == 0 ? 1.0 : factor);
}

QString TWebBrowser::LocationURL() const {
  const QUrl current = url();
  return current.isEmpty() ? requested_ : LocationOf(current);
}

void TWebBrowser::ReadPage(const std::function<void(bool hasText, bool isXml)>& done) {
  page()->runJavaScript(kReadPageScript, QWebEngineScript::ApplicationWorld, [done](const QVariant& result) {
    const QVariantList values = result.toList();
    if (values.size() != 3) return done(false, false);
    const std::string plain = values[2].toString().toStdString();
    done(values[0].toBool(), values[1].toBool() || (!plain.empty() && ProbeAnswerIsFeed(plain)));
  });
}

bool TWebBrowser::BeforeNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
  if (!isMainFrame) {
    // Frames inside the reader's own pages are refused; web pages keep their frames on the web.
    if (role_ == BrowserRole::OwnPages) return false;
    return IsWebAddress(url.toString().toStdString()) || IsAboutBlank(url) || url.scheme() == "data";
  }
  const bool startedHere = type == QWebEnginePage::NavigationTypeTyped ||
                           type == QWebEnginePage::NavigationTypeReload ||
                           type == QWebEnginePage::NavigationTypeBackForward;
  // A web page leads only to other web pages, never into the reader's own files.
  if (role_ == BrowserRole::WebPages && !startedHere && !TabNavigationAllowed(url.toString().toStdString()))
    return false;
  // Meta refreshes, forms and redirects of the reader's own pages move nothing.
  if (role_ == BrowserRole::OwnPages && !startedHere && type != QWebEnginePage::NavigationTypeLinkClicked) return false;
  bool cancel = false;
  if (OnBeforeNavigate2) OnBeforeNavigate2(LocationOf(url), cancel);
  // A refused first navigation leaves the browser where it was: nowhere.
  if (cancel && type == QWebEnginePage::NavigationTypeTyped) requested_.clear();
  return !cancel;
}

void TWebBrowser::NewWindowRequested(QWebEngineNewWindowRequest& request) {
  TWebBrowser* target = nullptr;
  if (OnNewWindow2) OnNewWindow2(LocationOf(request.requestedUrl()), request.isUserInitiated(), target);
  if (target) request.openIn(target->page());
}

void TWebBrowser::ReportHistory() {
  QWebEngineHistory* history = page()->history();
  if (history->canGoForward() != canGoForward_) emit CommandStateChange(1, canGoForward_ = history->canGoForward());
  if (history->canGoBack() != canGoBack_) emit CommandStateChange(2, canGoBack_ = history->canGoBack());
}

}  // namespace wendrel::app
