// The main window's presentations (window, ticker, tray), the orderly exit, help and the error handler.
#include <QApplication>
#include <QSplitter>
#include <QTabWidget>

#include "app/browse/help_page.h"
#include "app/poll/poll_cycle.h"
#include "app/settings/start_up_settings.h"
#include "app/ui/about_box.h"
#include "app/ui/guarded.h"
#include "app/ui/main_window.h"
#include "app/ui/web_browser.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

namespace {

constexpr int kTrayIdleImage = 4;

}  // namespace

void TForm1::PMShowFormClick() {
  if (BannerForm) BannerForm->Hide();
  if (Poll) Poll->ResetTopicAlerts();
  if (TaskIcon) {
    TaskIcon->SetHint("Wendrel");
    TaskIcon->SetImageIndex(kTrayIdleImage);
  }
  if (state.WasMaximized) {
    showMaximized();
  } else {
    showNormal();
  }
  if (TaskIcon) {
    TaskIcon->SetVisible(false);
    TaskIcon->TrimMenu(kTrayMenuEntries);
  }
  raise();
  activateWindow();
}

void TForm1::AttachTaskIcon(TaskIconSeam* icon) {
  TaskIcon = icon;
  if (TaskIcon) TaskIcon->OnActivate = [this] { Guarded([this] { PMShowFormClick(); }); };
}

void TForm1::RaiseRequest() {
  // From the tray or the ticker the window comes back as the tray would bring it; a window on screen is
  // only brought to the front.
  if (!isVisible() || (TaskIcon && TaskIcon->Visible())) {
    PMShowFormClick();
    return;
  }
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TForm1::AppMin() {
  if (state.Setup.TickerOnMinimize && PMShowBannerClickSeam) PMShowBannerClickSeam();
  // Without a tray the minimised window is the only way back: it is never hidden.
  if (!TrayAvailable()) return;
  state.WasMaximized = windowState().testFlag(Qt::WindowMaximized);
  hide();
  TaskIcon->SetVisible(true);
}

void TForm1::PMExitAppClick() {
  if (exiting_) return;
  exiting_ = true;
  Guarded([this] {
    const Qt::WindowStates windowState = this->windowState();
    const WindowState shown = windowState.testFlag(Qt::WindowMinimized)   ? WindowState::Minimized
                              : windowState.testFlag(Qt::WindowMaximized) ? WindowState::Maximized
                                                                          : WindowState::Normal;
    // The client area, which start-up gives the window back.
    const QRect client = this->geometry();
    FormGeometry geometry;
    geometry.width = client.width();
    geometry.height = client.height();
    geometry.top = client.y();
    geometry.left = client.x();
    geometry.navWidth = MainSplitter->sizes().value(0);
    geometry.feedHeight = LeftPanel->sizes().value(0);
    geometry.topicHeight = LeftPanel->sizes().value(1);
    WriteFormGeometry(state.AppFolder, shown, geometry);
  });
  // Running requests and the download end, queued store jobs are dropped, the store threads joined.
  if (Poll) Poll->Shutdown();
  if (TaskIcon) TaskIcon->SetVisible(false);
  // Messages already posted still run; then both loops end.
  loop_.processMessages();
  loop_.quit();
  // exit(), not quit(): quit() first asks every window to close, and closing this one means exit.
  QCoreApplication::exit(0);
}

void TForm1::MAboutClick() {
  TAboutBox box(this);
  ExecWithHook(box);
}

void TForm1::MHelpTopicsClick() { NavigateFirstTab(HelpPage(programFolder_).Text()); }

void TForm1::MBugReportClick() { NavigateFirstTab(ProjectPage(ProjectAddress(), programFolder_)); }

void TForm1::MHomePageClick() { NavigateFirstTab(ProjectPage(ProjectAddress(), programFolder_)); }

void TForm1::NavigateFirstTab(const std::string& address) {
  const std::optional<FirstTabShow> help = ShowHelpPage(address, programFolder_);
  if (!help) return Web1->Navigate(QString::fromStdString(address));
  PageControl->setCurrentIndex(0);
  ShowInFirstTab(*help);
}

void TForm1::ApplicationEvents1Exception(const std::string& message) {
  const std::string logProblem = errorLog_.Append(message);
  // One box at a time: an error repeating while its box is open is only logged.
  if (showingError_) return;
  showingError_ = true;
  QString text = QString::fromStdString(message);
  if (!logProblem.empty()) text += "\r\r" + QString::fromStdString(logProblem);
  ShowButtonMessageBox(text, "Wendrel", {}, kMbOk | kMbIconStop, {}, this);
  showingError_ = false;
}

void TForm1::LogError(std::string_view message) {
  const std::string logProblem = errorLog_.Append(message);
  if (!logProblem.empty()) ShowMessage(QString::fromStdString(logProblem), kMbIconExclamation, this);
}

}  // namespace wendrel::app
