#pragma once

#include <string_view>

#include <QString>

namespace wendrel::app {

// The reader's UTF-8 text at the GUI boundary.
inline QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace wendrel::app
