#pragma once

#include <functional>

#include <QString>
#include <QStyle>
#include <QToolButton>

namespace wendrel::app {

// A flat tool button with a standard icon and a hint; a click runs the handler under the error guard.
QToolButton* ToolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint,
                        const std::function<void()>& handler);

}  // namespace wendrel::app
