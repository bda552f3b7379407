/*
 * Wraps a QSystemTrayIcon and turns its activations into mouse, click, double-click and pop-up
 * events. The lambda in the constructor maps Qt's activation reasons to TrayMouseMessage values,
 * which all pass through MouseMessage and do nothing while disabled. The icon, image-list and hint
 * setters end in ModifyIcon, which pushes the current icon and shortened tip to the tray. The menu
 * can open from the tray's own context menu or from PopupMenuAction, and menuFromTray_ and
 * poppingMenu_ keep the right-button-up handling from running twice.
 */
#include "app/widgets/taskbar_icon.h"

#include <QCursor>
#include <QMenu>

namespace wendrel::app {

namespace {

// The first count characters of UTF-8 text, never cutting a character in two.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes are skipped: count 1 on "éa" (C3 A9 61) cuts at i = 2, giving "é".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  // Text with no more than count characters comes back whole.
  return text;
}

}  // namespace

TantTaskbarIcon::TantTaskbarIcon() {
  QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
      // One trigger stands for a whole left click, so down and up both fire and OnClick follows.
      case QSystemTrayIcon::Trigger:
        MouseMessage(TrayMouseMessage::LButtonDown);
        MouseMessage(TrayMouseMessage::LButtonUp);
        break;
      case QSystemTrayIcon::DoubleClick: MouseMessage(TrayMouseMessage::LButtonDblClk); break;
      // Only the press is raised here; the right-button up comes from MenuAboutToShow when the
      // tray opens its menu.
      case QSystemTrayIcon::Context: MouseMessage(TrayMouseMessage::RButtonDown); break;
      default: break;
    }
  });
}

TantTaskbarIcon::~TantTaskbarIcon() {
  // Cleared so that HideIcon calls no handler during destruction.
  OnHide = nullptr;  // nobody is left to hear of it
  HideIcon();
}

void TantTaskbarIcon::SetVisible(bool visible) {
  if (visible)
    ShowIcon();
  else
    HideIcon();
}

void TantTaskbarIcon::ShowIcon() {
  // Without a notification area visible_ stays false and OnShow never fires.
  if (visible_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  ModifyIcon();
  tray_.show();
  visible_ = true;
  if (OnShow) OnShow(*this);
}

void TantTaskbarIcon::HideIcon() {
  if (!visible_) return;
  tray_.hide();
  visible_ = false;
  if (OnHide) OnHide(*this);
}

void TantTaskbarIcon::ModifyIcon() {
  tray_.setIcon(icon_);
  tray_.setToolTip(QString::fromStdString(FirstCharacters(hint_, kMaxTipChars)));
}

void TantTaskbarIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  ModifyIcon();
}

void TantTaskbarIcon::SetImageList(const TImageList* list) {
  imageList_ = list;
  LoadFromImageList();
}

void TantTaskbarIcon::SetImageIndex(int index) {
  imageIndex_ = index;
  LoadFromImageList();
}

void TantTaskbarIcon::LoadFromImageList() {
  if (!imageList_) return;
  // A negative or out-of-range index gives an empty icon.
  bool inList = imageIndex_ >= 0 && static_cast<std::size_t>(imageIndex_) < imageList_->size();
  icon_ = inList ? (*imageList_)[static_cast<std::size_t>(imageIndex_)] : QIcon();
  ModifyIcon();
}

void TantTaskbarIcon::SetIconID(int id) {
  // Any other id hides the icon and shows it again only if it was visible before.
  if (id == iconId_) return;
  bool wasVisible = visible_;
  HideIcon();
  iconId_ = id;
  SetVisible(wasVisible);
}

void TantTaskbarIcon::SetEnabled(bool enabled) {
  enabled_ = enabled;
  OfferMenu();
}

void TantTaskbarIcon::SetHint(const std::string& hint) {
  hint_ = hint;
  ModifyIcon();
}

void TantTaskbarIcon::SetPopupMenu(QMenu* menu) {
  // Drops the old menu's connection so its aboutToShow no longer reaches this icon.
  QObject::disconnect(menuShown_);
  menu_ = menu;
  if (menu) menuShown_ = QObject::connect(menu, &QMenu::aboutToShow, &tray_, [this] { MenuAboutToShow(); });
  OfferMenu();
}

void TantTaskbarIcon::OfferMenu() {
  // The notification area shows the menu itself on a right click, so it gets one only while enabled.
  tray_.setContextMenu(enabled_ ? menu_.data() : nullptr);
}

void TantTaskbarIcon::MenuAboutToShow() {
  if (poppingMenu_) return;  // shown from the message table, which has fired its events already
  // Tells PopupMenuAction that the menu is already opening, so it raises OnPopupMenu without a
  // second popup.
  menuFromTray_ = true;
  MouseMessage(TrayMouseMessage::RButtonUp);
  menuFromTray_ = false;
}

void TantTaskbarIcon::MouseMessage(TrayMouseMessage message) {
  if (!enabled_) return;
  switch (message) {
    case TrayMouseMessage::LButtonDown:
      leftClickPending_ = true;
      MouseDown(TMouseButton::mbLeft);
      break;
    case TrayMouseMessage::LButtonUp:
      MouseUp(TMouseButton::mbLeft);
      // OnClick fires only when this up follows a down handled here.
      if (leftClickPending_ && OnClick) OnClick(*this);
      leftClickPending_ = false;
      break;
    case TrayMouseMessage::LButtonDblClk:
      if (OnDblClick) OnDblClick(*this);
      break;
    case TrayMouseMessage::RButtonDown: MouseDown(TMouseButton::mbRight); break;
    case TrayMouseMessage::RButtonUp:
      // OnPopupMenu and the menu come before OnMouseUp.
      PopupMenuAction();
      MouseUp(TMouseButton::mbRight);
      break;
  }
}

void TantTaskbarIcon::MouseDown(TMouseButton button) {
  QPoint at = QCursor::pos();
  if (OnMouseDown) OnMouseDown(*this, button, Qt::NoModifier, at.x(), at.y());
}

void TantTaskbarIcon::MouseUp(TMouseButton button) {
  QPoint at = QCursor::pos();
  if (OnMouseUp) OnMouseUp(*this, button, Qt::NoModifier, at.x(), at.y());
}

void TantTaskbarIcon::PopupMenuAction() {
  if (OnPopupMenu) OnPopupMenu(*this);
  if (!menu_ || menuFromTray_) return;
  // The popup's aboutToShow arrives while this is set, so MenuAboutToShow ignores it.
  poppingMenu_ = true;
  menu_->popup(QCursor::pos());
  poppingMenu_ = false;
}

}  // namespace wendrel::app
