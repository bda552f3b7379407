#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/feed/date_time.h"

namespace wendrel::app {

// The one text form of dates inside article files: "dd/mm/yyyy hh:mm:ss", 24-hour, zero-padded.
std::string FormatArticleDate(const DateTime& value);

// Reads the article-file form back, also with a one-digit day, month or hour, without seconds, or
// without a time at all, and the ISO form "yyyy-mm-ddThh:mm[:ss]". Blanks around the text are
// ignored. Empty when the text is no such date or names no real day and time.
std::optional<DateTime> ParseArticleDate(std::string_view text);

}  // namespace wendrel::app
