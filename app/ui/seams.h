#pragma once

#include <functional>
#include <string>

#include <QString>

namespace wendrel::app {

// The tray menu's own entries; later ones are the topic look-ups of the last poll.
inline constexpr int kTrayMenuEntries = 6;

// The tray icon as the main window drives it. The tray comes with its own widget; until then the
// main window has none and is minimised, never hidden.
class TaskIconSeam {
 public:
  virtual ~TaskIconSeam() = default;
  // A tray to put the icon in exists on this desktop.
  virtual bool Available() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void SetHint(const QString& hint) = 0;
  virtual void SetImageIndex(int index) = 0;
  // Drops the menu entries from this position on (the topic look-ups added after a poll).
  virtual void TrimMenu(int keep) = 0;
  // Adds an entry at the end of the menu.
  virtual void AddMenuEntry(const QString& caption, const QString& hint, std::function<void()> onClick) = 0;

  // The icon's activation; it stands in for the tray's callback message to the main window.
  std::function<void()> OnActivate;
};

// The ticker window as the main window drives it.
class BannerSeam {
 public:
  virtual ~BannerSeam() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace wendrel::app
