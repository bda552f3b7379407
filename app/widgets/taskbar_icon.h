#pragma once

#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace wendrel::app {

enum class TMouseButton { mbLeft, mbRight };

// The mouse messages of the tray that the icon acts on; every other one is ignored.
enum class TrayMouseMessage { LButtonDown, LButtonUp, LButtonDblClk, RButtonDown, RButtonUp };

using TImageList = std::vector<QIcon>;

// One icon in the desktop's notification area, turning the tray's mouse messages into mouse, click,
// double-click and pop-up-menu events. Without a notification area the icon stays invisible and
// nothing is raised, so callers must not hide their only window into it.
class TantTaskbarIcon {
 public:
  using TNotifyEvent = std::function<void(TantTaskbarIcon& sender)>;
  using TMouseEvent =
      std::function<void(TantTaskbarIcon& sender, TMouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

  // The notification area shows at most this many characters of the hint.
  static constexpr std::size_t kMaxTipChars = 63;

  TantTaskbarIcon();
  ~TantTaskbarIcon();
  TantTaskbarIcon(const TantTaskbarIcon&) = delete;
  TantTaskbarIcon& operator=(const TantTaskbarIcon&) = delete;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  const QIcon& Icon() const { return icon_; }
  void SetIcon(const QIcon& icon);
  // When an image list is set, the icon is its image ImageIndex.
  const TImageList* ImageList() const { return imageList_; }
  void SetImageList(const TImageList* list);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  // A new identifier puts the icon into the notification area afresh.
  int IconID() const { return iconId_; }
  void SetIconID(int id);
  // While disabled the mouse does nothing and no menu is offered.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The hint is kept whole; only the tip shown is cut.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // What the notification area shows: the hint's first kMaxTipChars characters.
  QString ToolTip() const { return tray_.toolTip(); }
  QMenu* PopupMenu() const { return menu_; }
  void SetPopupMenu(QMenu* menu);
  // Where the notification area shows the icon; empty when it does not say.
  QRect Geometry() const { return tray_.geometry(); }

  // The one place where the tray's mouse messages become events; nothing happens while disabled.
  void MouseMessage(TrayMouseMessage message);

  TMouseEvent OnMouseDown, OnMouseUp;
  TNotifyEvent OnClick, OnDblClick, OnPopupMenu, OnShow, OnHide;

 private:
  void ShowIcon();
  void HideIcon();
  void ModifyIcon();
  void LoadFromImageList();
  void OfferMenu();
  void MouseDown(TMouseButton button);
  void MouseUp(TMouseButton button);
  void PopupMenuAction();
  void MenuAboutToShow();

  QSystemTrayIcon tray_;
  QIcon icon_;
  const TImageList* imageList_ = nullptr;
  int imageIndex_ = 0;
  int iconId_ = 0;
  bool visible_ = false;
  bool enabled_ = true;
  std::string hint_;
  QPointer<QMenu> menu_;
  QMetaObject::Connection menuShown_;
  bool leftClickPending_ = false;
  // The menu is being shown: by the notification area itself, or by the icon from the message table.
  bool menuFromTray_ = false;
  bool poppingMenu_ = false;
};

}  // namespace wendrel::app
