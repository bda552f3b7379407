/*
 * Sets up the tray icon with its image list and menu, and lets the main window append and trim
 * entries after the fixed ones. TaskIcon keeps the addresses of the image list and of the menu,
 * both members of this class.
 */
#include "app/ui/main_tray_icon.h"

#include <QApplication>
#include <QStyle>

#include "app/ui/guarded.h"

namespace wendrel::app {

TMainTrayIcon::TMainTrayIcon() {
  const QIcon program = QApplication::windowIcon().isNull()
                            ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)
                            : QApplication::windowIcon();
  // Seven images, all the program's icon except index 6, so the normal index 4 shows the program
  // icon.
  images_.assign(kTopicHitImage + 1, program);
  images_[kTopicHitImage] = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);

  PMShowForm = TrayPopup.addAction(QStringLiteral("Display Wendrel"));
  PMShowBanner = TrayPopup.addAction(QStringLiteral("Display News Ticker"));
  TrayPopup.addSeparator();
  PMExitApp = TrayPopup.addAction(QStringLiteral("Exit Wendrel"));
  TrayPopup.addSeparator();
  PMSearch = TrayPopup.addAction(QStringLiteral("Search for Topic"));
  PMSearch->setVisible(false);

  TaskIcon.SetImageList(&images_);
  TaskIcon.SetImageIndex(kNormalImage);
  TaskIcon.SetHint("Wendrel");
  TaskIcon.SetPopupMenu(&TrayPopup);
  TaskIcon.OnClick = [this](TantTaskbarIcon&) {
    if (OnActivate) OnActivate();
  };
}

bool TMainTrayIcon::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TMainTrayIcon::TrimMenu(int keep) {
  const QList<QAction*> entries = TrayPopup.actions();
  // Removes entries from the end down to index keep; the constructor's four actions and two
  // separators make six entries, so TrimMenu(6) leaves only them. Only actions the menu owns are
  // deleted.
  for (int i = static_cast<int>(entries.size()) - 1; i >= keep; --i) {
    TrayPopup.removeAction(entries[i]);
    if (entries[i]->parent() == &TrayPopup) entries[i]->deleteLater();
  }
}

void TMainTrayIcon::AddMenuEntry(const QString& caption, const QString& hint, std::function<void()> onClick) {
  QAction* entry = TrayPopup.addAction(caption);
  entry->setToolTip(hint);
  QObject::connect(entry, &QAction::triggered, &TrayPopup, [onClick = std::move(onClick)] { Guarded(onClick); });
}

}  // namespace wendrel::app
