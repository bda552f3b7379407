#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace wendrel::app {

// A modal box asking for one line of text, preset; none when cancelled. Tests answer it through the
// message-box hook (its edit is the dialog's QLineEdit, its buttons "OK" and "Cancel").
std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& preset,
                                QWidget* parent = nullptr);

}  // namespace wendrel::app
