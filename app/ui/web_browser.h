#pragma once

#include <functional>

#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

namespace wendrel::app {

class LocalAddress;
class LocalScheme;
class TWebBrowser;

// What a browser shows. The first tab shows only the reader's own pages: no script runs there, and
// only navigations the reader starts or the user clicks reach its handler. Tabs show web pages.
enum class BrowserRole { OwnPages, WebPages };

// The engine's page behind a browser: navigations, new windows and script dialogs go to the browser.
class TWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  TWebPage(QWebEngineProfile* profile, TWebBrowser& browser);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                        QString* result) override;

 private:
  TWebBrowser& browser_;
};

// Tells of every file a page asks for that the engine does not show but would save; the engine's own download is
// refused. Which page asked is not told: the engine cannot say it safely once that page has gone, and a page that
// asks again and again may be closed at any moment.
class TDownloadRequests : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void Requested(const QString& url);
};

// The embedded browser. Local files (a LocalAddress, its text, or a bare path) are loaded through the
// reader's local scheme, so that XML pages arrive rendered; LocationURL reports them by their
// LocalAddress text again.
class TWebBrowser : public QWebEngineView {
  Q_OBJECT
 public:
  explicit TWebBrowser(BrowserRole role, QWidget* parent = nullptr);
  ~TWebBrowser() override;

  // The profile every browser made afterwards uses (tests give an off-the-record one); the engine's
  // default profile otherwise. Each is set up once: the local scheme installed, downloads refused.
  static void UseProfile(QWebEngineProfile* profile);
  // The handler of the local scheme, shared by all browsers.
  static LocalScheme& LocalPages();
  // The files the pages of all browsers ask to save.
  static TDownloadRequests& DownloadRequests();

  BrowserRole Role() const { return role_; }
  // A web address, a local address's text or a bare path; a local file's address as it is.
  void Navigate(const QString& url);
  void Navigate(const LocalAddress& address);
  // An empty page (about:blank), and whether it is the page shown or asked for.
  void ShowEmptyPage();
  bool ShowsEmptyPage() const;
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  // The zoom of the page; 0 takes the zoom off.
  void SetZoom(double factor);
  double Zoom() const { return zoom_; }
  // The current address; before the first page arrives, the one asked for; empty before any.
  QString LocationURL() const;
  // No script dialogs while set.
  bool Silent = false;
  // On an extra tab: 1 back possible, 2 forward possible, 3 both.
  int Tag = 0;

  // Reads the page without its own scripts: whether it has text, and whether it is an XML document (a
  // feed: an XML document, or a plain-text page holding feed markup).
  void ReadPage(const std::function<void(bool hasText, bool isXml)>& done);

  // Asked before a main-frame navigation starts, with the address as the reader writes it; setting
  // cancel stops it. Without a handler every navigation passes.
  std::function<void(const QString& url, bool& cancel)> OnBeforeNavigate2;
  // Asked for a new window: the requested address and whether the user's click asked for it. The
  // handler names the browser it opens in; none (the default) refuses it.
  std::function<void(const QString& url, bool userInitiated, TWebBrowser*& openIn)> OnNewWindow2;

 signals:
  void NavigateComplete2(const QString& url);
  void DocumentComplete(wendrel::app::TWebBrowser* sender, const QString& url);
  void ProgressChange(int progress, int progressMax);
  // 1: forward, 2: back.
  void CommandStateChange(int command, bool enable);
  void StatusTextChange(const QString& text);
  // The user pressed a mouse button on the page.
  void UserClicked();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TWebPage;
  bool BeforeNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
  void NewWindowRequested(QWebEngineNewWindowRequest& request);
  void ReportHistory();
  void Go(const QUrl& target);

  BrowserRole role_;
  double zoom_ = 0;
  QString requested_;
  QString hoveredLink_;  // the link the pointer is on; empty when none
  bool canGoBack_ = false;
  bool canGoForward_ = false;
};

}  // namespace wendrel::app
