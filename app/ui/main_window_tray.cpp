// The main window's icon in the notification area: its click and its menu.
#include <QAction>

#include "app/ui/guarded.h"
#include "app/ui/main_tray_icon.h"
#include "app/ui/main_window.h"

namespace wendrel::app {

void TForm1::AttachTray(TMainTrayIcon& tray) {
  AttachTaskIcon(&tray);
  connect(tray.PMShowForm, &QAction::triggered, this, [this] { Guarded([this] { PMShowFormClick(); }); });
  connect(tray.PMShowBanner, &QAction::triggered, this, [this] { Guarded([this] { PMShowBannerClick(); }); });
  connect(tray.PMExitApp, &QAction::triggered, this, [this] { Guarded([this] { PMExitAppClick(); }); });
}

}  // namespace wendrel::app
