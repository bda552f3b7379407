#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/feed/feed_dates.h"
#include "app/feed/normalise.h"

namespace wendrel::app {

// Answers shorter than this carry no feed.
inline constexpr std::size_t kMinFeedBodyBytes = 10;

enum class BodyKind { TooShort, Html, Feed };

// What a received body is, after runs of blanks are trimmed: too short, an HTML page (it holds an
// "<html" or "<meta " tag in any case, even beside feed markup), or a feed.
BodyKind ClassifyBody(std::string_view trimmedBody);

// The article document of a feed body fetched from feedAddress (after redirects: the base of its
// relative links), normalised as the poll normalises one feed and passed through the normalising sheet;
// none when the result does not parse.
std::optional<std::string> FeedArticleDocument(std::string_view trimmedBody, const FeedDates& dates,
                                               NormaliseSettings settings, std::string_view feedAddress);

// The channel title of an article document, runs of blanks trimmed; empty when it has none.
std::string ArticleDocumentTitle(std::string_view articleDocument);

}  // namespace wendrel::app
