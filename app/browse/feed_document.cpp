/*
 * Sorts a received, trimmed body by its byte length and by a lower-cased search for page tags.
 * Anything long enough that has no such tag counts as a feed.
 */
#include "app/browse/feed_document.h"

#include "app/feed/text_filters.h"
#include "platform/text_kit.h"

namespace wendrel::app {

BodyKind ClassifyBody(std::string_view trimmedBody) {
  if (trimmedBody.size() < kMinFeedBodyBytes) return BodyKind::TooShort;
  std::string lower = platform::LowerCase(trimmedBody);
  if (ContainsText(lower, "<html") || ContainsText(lower, "<meta ")) return BodyKind::Html;
  return BodyKind::Feed;
}

}  // namespace wendrel::app
