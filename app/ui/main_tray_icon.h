#pragma once

#include <QMenu>

#include "app/ui/seams.h"
#include "app/widgets/taskbar_icon.h"

class QAction;

namespace wendrel::app {

// The main window's icon in the notification area with its menu, TrayPopup: "Display Wendrel",
// "Display News Ticker", "Exit Wendrel" and the hidden "Search for Topic"; topic look-ups follow.
class TMainTrayIcon : public TaskIconSeam {
 public:
  // The images of the icon's list: 4 in normal times, 6 when a topic matched new headlines.
  static constexpr int kNormalImage = 4;
  static constexpr int kTopicHitImage = 6;

  TMainTrayIcon();

  bool Available() const override;
  void SetVisible(bool visible) override { TaskIcon.SetVisible(visible); }
  bool Visible() const override { return TaskIcon.Visible(); }
  void SetHint(const QString& hint) override { TaskIcon.SetHint(hint.toStdString()); }
  void SetImageIndex(int index) override { TaskIcon.SetImageIndex(index); }
  void TrimMenu(int keep) override;
  void AddMenuEntry(const QString& caption, const QString& hint, std::function<void()> onClick) override;

  TantTaskbarIcon TaskIcon;
  QMenu TrayPopup;
  QAction* PMShowForm = nullptr;
  QAction* PMShowBanner = nullptr;
  QAction* PMExitApp = nullptr;
  QAction* PMSearch = nullptr;

 private:
  TImageList images_;
};

}  // namespace wendrel::app
