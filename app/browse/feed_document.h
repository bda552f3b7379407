#pragma once

#include <cstddef>
#include <string_view>

namespace wendrel::app {

// Answers shorter than this carry no feed.
inline constexpr std::size_t kMinFeedBodyBytes = 10;

enum class BodyKind { TooShort, Html, Feed };

// What a received body is, after runs of blanks are trimmed: too short, an HTML page (it holds an
// "<html" or "<meta " tag in any case, even beside feed markup), or a feed.
BodyKind ClassifyBody(std::string_view trimmedBody);

}  // namespace wendrel::app
