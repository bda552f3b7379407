#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/store/news_ticker_file.h"
#include "app/ui/seams.h"
#include "app/widgets/top_most_window.h"

class QAction;
class QMenu;
class QToolButton;

namespace wendrel::app {

class SideGrip;
class TGsScroller;
class TKelFormCaption;

// What the ticker window asks of the main window.
struct BannerHost {
  std::function<void()> PMShowFormClick;
  std::function<void()> PMExitAppClick;
  std::function<void()> CrawlBtnClick;
  // Opens an address in the first browser tab.
  std::function<void(const std::string& url)> Navigate;
  // Where the starting items lead: the help page, and the project's home page (the help page without one).
  std::string helpPage;
  std::string homePage;
  // The main window can be reached once the ticker is gone: it is on screen, or the tray shows its icon.
  std::function<bool()> MainWindowReachable;
};

// How the ticker comes up: what it is told of the reader's mode, and what it may start.
struct BannerShowing {
  bool networkClientMode = false;
  bool autoPoll = true;
  // Rebuilds the items from the ticker file.
  std::function<void()> loadNetworkTicker;
  // A poll follows shortly.
  std::function<void()> armNewTicker;
};

// The ticker window: a thin strip above all other windows that scrolls the newest headlines. Its
// 5-pixel header moves it; it is created once and only shown and hidden afterwards.
class TBannerForm : public QWidget, public BannerSeam {
  Q_OBJECT
 public:
  TBannerForm(std::filesystem::path appFolder, BannerHost host, QWidget* parent = nullptr);
  ~TBannerForm() override;

  // Shows the ticker at its saved place, first reloading the items and putting a notice in the first
  // one when fewer than three headlines are there.
  void ShowFromSettings(const BannerShowing& showing);
  // Puts the window at this place, moved onto a screen when the place is out of reach.
  void Place(int left, int top, int width);
  // Replaces the items with the ticker file's headlines.
  void SetTickerItems(const std::vector<TickerItem>& items);

  // The main window's view of the ticker.
  void Show() override;
  void Hide() override;

  // Handlers.
  void PMShowWendrelClick();
  void ShrinkBtnClick() { PMShowWendrelClick(); }
  void PMHideBannerClick();
  void HideTickerBtnClick() { PMHideBannerClick(); }
  void GsScroller1HyperlinkClick(std::string& hyperlink, bool& execute);
  void CrawlBtnClick();
  void PMExitClick();

  // Components.
  QWidget* HeaderPanel = nullptr;
  QWidget* NewsPanel = nullptr;
  TGsScroller* GsScroller1 = nullptr;
  QWidget* OptionsPanel = nullptr;
  QToolButton* ShrinkBtn = nullptr;
  QToolButton* CrawlBtn = nullptr;
  QToolButton* HideTickerBtn = nullptr;
  QToolButton* CrawlingLED = nullptr;
  QMenu* BannerPopup = nullptr;
  QAction* PMShowWendrel = nullptr;
  QAction* PMHideBanner = nullptr;
  QAction* PMExit = nullptr;
  TKelFormCaption* FormCaption = nullptr;
  // The window's width changes from either end.
  SideGrip* LeftGrip = nullptr;
  SideGrip* RightGrip = nullptr;
  TTopMostWindow TopMostWindow{*this};

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void AddDesignItems();
  void FitOntoScreens();
  void WatchScreens();

  std::filesystem::path appFolder_;
  BannerHost host_;
  // The place is written only once the window has been on screen, so that closing a ticker that
  // was never shown keeps the place the user saved.
  bool shownOnce_ = false;
};

}  // namespace wendrel::app
