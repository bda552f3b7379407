// The main window's commands that show the ticker window, and the ticker's items from the ticker file.
#include "app/browse/help_page.h"
#include "app/store/news_ticker_file.h"
#include "app/ui/about_box.h"
#include "app/ui/banner_form.h"
#include "app/ui/main_window.h"
#include "app/ui/web_browser.h"
#include "app/widgets/gs_scroller.h"

namespace wendrel::app {

void TForm1::AttachBanner(TBannerForm& banner) {
  Banner = &banner;
  BannerForm = &banner;
  // Start-up's delayed show and the minimise handler reach the ticker through this seam.
  PMShowBannerClickSeam = [this] { TickerShowTimerTimer(); };
}

BannerHost TForm1::TickerHost() {
  BannerHost host;
  host.PMShowFormClick = [this] { PMShowFormClick(); };
  host.PMExitAppClick = [this] { PMExitAppClick(); };
  host.CrawlBtnClick = [this] {
    if (CrawlBtnClickSeam) CrawlBtnClickSeam();
  };
  host.Navigate = [this](const std::string& url) { NavigateFirstTab(url); };
  host.helpPage = HelpPage(programFolder_).Text();
  host.homePage = ProjectPage(ProjectAddress(), programFolder_);
  host.MainWindowReachable = [this] { return isVisible() || (TaskIcon && TaskIcon->Visible()); };
  return host;
}

void TForm1::PMShowBannerClick(bool fromTickerShowTimer) {
  if (!Banner) return;
  if (!fromTickerShowTimer) state.WasMaximized = windowState().testFlag(Qt::WindowMaximized);
  BannerShowing showing;
  showing.networkClientMode = state.Setup.NetworkClientMode;
  showing.autoPoll = state.Setup.AutoPoll;
  showing.loadNetworkTicker = [this] { LoadNetworkTicker(); };
  showing.armNewTicker = ArmNewTickerSeam;
  Banner->ShowFromSettings(showing);
  // The ticker stands in for the window; without a tray the window stays where the user can find it.
  if (TrayAvailable()) {
    hide();
    TaskIcon->SetVisible(true);
  }
}

void TForm1::MShowTickerClick() {
  if (TrayAvailable()) hide();
  AppMin();
  PMShowBannerClick();
}

void TForm1::ShowTickerBtnClick() { MShowTickerClick(); }

void TForm1::TickerShowTimerTimer() { PMShowBannerClick(true); }

void TForm1::LoadNetworkTicker() {
  if (!Banner) return;
  // No ticker file: the ticker keeps the items it has.
  if (std::optional<std::vector<TickerItem>> items = app::LoadNetworkTicker(state.NewsFolder))
    Banner->SetTickerItems(*items);
}

}  // namespace wendrel::app
