#pragma once

#include <string_view>

#include <QString>

namespace wendrel::app {

// The reader's UTF-8 text at the GUI boundary.
inline QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A tab, menu or button caption made from a feed's, topic's or file's text: Qt takes "&" there for a
// shortcut marker, so every "&" is doubled and the caption shows as written.
inline QString Caption(QString text) { return text.replace('&', QStringLiteral("&&")); }
// The text a caption was made from.
inline QString CaptionText(QString caption) { return caption.replace(QStringLiteral("&&"), QStringLiteral("&")); }

}  // namespace wendrel::app
