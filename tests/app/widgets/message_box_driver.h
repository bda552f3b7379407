#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace wendrel::app::testing {

// Clicks the button of a box whose caption, without "&", equals this text; false when there is none.
inline bool ClickMessageBoxButton(QDialog& box, const QString& caption) {
  for (QPushButton* button : box.findChildren<QPushButton*>()) {
    if (button->text().remove('&') == caption) {
      button->click();
      return true;
    }
  }
  return false;
}

// The text a message box shows.
inline QString MessageBoxText(const QDialog& box) {
  const auto* label = box.findChild<QLabel*>("MessageText");
  return label ? label->text() : QString();
}

}  // namespace wendrel::app::testing
