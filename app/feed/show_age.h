#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// The label for items less than an hour old; ShowAge is used from one hour on.
inline constexpr std::string_view kLessThanAnHourLabel =
    R"(<span style="font: bold 8pt; color: #00AA00"> Less than an hour old </span>)";

// The coloured age label (an HTML fragment) for an item that is the given number of whole hours old.
std::string ShowAge(int hours);

// The age label every stored item carries: the less-than-an-hour label below one hour, else ShowAge.
std::string AgeLabel(int hours);

}  // namespace wendrel::app
