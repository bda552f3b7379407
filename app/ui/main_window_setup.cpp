// The main window's settings: applying them, the setup dialog, the proxy of the window's clients.
#include <algorithm>
#include <utility>

#include <QAction>
#include <QTabWidget>
#include <QToolButton>

#include "app/settings/proxy_setting.h"
#include "app/ui/main_window.h"
#include "app/ui/page_scheme.h"
#include "app/ui/setup_form.h"
#include "app/ui/web_browser.h"

namespace wendrel::app {

void TForm1::UpdateSetup() {
  SetupValues values = app::UpdateSetup(state.AppFolder, programFolder_);
  state.Setup = std::move(values);
  const SetupValues& setup = state.Setup;
  state.NewsFolder = setup.NewsFolder;
  // The pages of a news folder set meanwhile are shown from now on, not only after a restart.
  TWebBrowser::LocalPages().SetFolders(OwnFolders());
  state.MinimizeClose = setup.MinimizeOnClose;
  // The tab position is taken only at start-up; the dialog says a change waits for a restart.
  if (state.StartingUp) PageControl->setTabPosition(setup.TabLocation == 1 ? QTabWidget::South : QTabWidget::North);
  MPolled->setText(QString::fromStdString(setup.PolledCaption));
  MPolled->setVisible(!setup.PolledCaption.empty());
  if (!state.StartingUp) {
    const double zoom = ZoomInEffect ? setup.ZoomFactor : 0;
    Web1->SetZoom(zoom);
    if (PageControl->currentIndex() > 0) TabBrowser().SetZoom(zoom);
    PopBtnStop->setVisible(setup.NoPop);
    PopBtnGo->setVisible(!setup.NoPop);
  }
  UpdatePollSetup();
  // Every step ran; what could not be done is reported now, one error each. The settings are read again at every
  // change of tab: a problem the last read reported already is not reported again.
  const std::vector<std::string> reported = std::exchange(setupProblems_, setup.problems);
  for (const std::string& problem : setup.problems)
    if (std::find(reported.begin(), reported.end(), problem) == reported.end()) ApplicationEvents1Exception(problem);
}

void TForm1::GetProxy() {
  const auto proxy = app::GetProxy(state.AppFolder, httpProxy_);
  if (!proxy) return;
  for (net::THttpCli* client : {HttpCli1.get(), HttpAdd.get(), HttpTest.get()}) {
    client->Proxy = proxy->server;
    if (!proxy->port.empty()) client->ProxyPort = proxy->port;
  }
}

void TForm1::MSetupClick() {
  {
    TSetupForm form(state.AppFolder, this);
    form.Execute();
  }
  UpdateSetup();
  ArmStartPoll();
}

}  // namespace wendrel::app
