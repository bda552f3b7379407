#pragma once

#include <string_view>

namespace wendrel::app {

// True when text is, byte for byte, a headline sheet an earlier version of the reader wrote as a news
// folder's headlines.xsl: such a file holds nobody's changes and may be replaced by the current sheet. A sheet
// the user changed, by as little as a byte, is not one.
bool IsEarlierHeadlineSheet(std::string_view text);

}  // namespace wendrel::app
