#pragma once

#include <filesystem>
#include <string_view>

#include <QString>

namespace wendrel::app {

// The reader's UTF-8 text at the GUI boundary.
inline QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The address the browser opens a local file at.
inline QString FileUrl(const std::filesystem::path& file) { return QString::fromStdString("file://" + file.string()); }

}  // namespace wendrel::app
