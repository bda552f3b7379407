#pragma once

#include <filesystem>
#include <string_view>

#include "app/feed/feed_encoding.h"
#include "app/store/article_store.h"
#include "app/store/feed_pipeline.h"

namespace wendrel::xml {
class TXpDocument;
class TXpElement;
}  // namespace wendrel::xml

namespace wendrel::app {

// The feed list's xmlurl element of a request: the last whose URL, with its blanks written as "%20"
// as requests carry them, equals the request URL; nullptr when no feed has it (removed meanwhile).
xml::TXpElement* FindFeedOfRequest(const xml::TXpDocument& feedList, std::string_view requestUrl);

// The feed's archive setting from its stale and period attributes. A request of no known feed keeps
// what is stored and expires nothing.
ArticleLimit FeedArticleLimit(const xml::TXpElement* xmlurl);

// Writes the feed's item count into its count attribute as "(" count ")".
void SetFeedCount(xml::TXpElement& xmlurl, int itemCount);

// The article file of a request's feed (nullptr: a request of no known feed) in the news folder, named from
// the URL as the list holds it, which is the name the tree shows it under.
std::filesystem::path ResponseArticleFile(const xml::TXpElement* xmlurl, std::string_view requestUrl,
                                          const std::filesystem::path& newsFolder);

// Stores a fetched feed body through the feed pipeline (StoreFeedBody) for the feed the request was made for,
// in the news folder under the feed's own article file name, with its archive setting; a request of no known
// feed is stored without expiry. The normalising settings' feed address becomes feedAddress (after
// redirects). The feed's count is left to CountResponse. Raises as StoreFeedBody does.
StoredFeedBody StoreFeedBodyResponse(const xml::TXpDocument& feedList, std::string_view requestUrl, FeedText body,
                                     std::string_view feedAddress, const std::filesystem::path& newsFolder,
                                     NormaliseSettings normalise, bool readChannelTitle, const FeedDates& dates);

// Writes a stored response's item count into the feed the request was made for; nothing for a request of
// no known feed.
void CountResponse(xml::TXpDocument& feedList, std::string_view requestUrl, int itemCount);

}  // namespace wendrel::app
