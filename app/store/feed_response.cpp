/*
 * Links a fetched response back to its feed in the feed list. StoreFeedBodyResponse and
 * CountResponse each look the xmlurl element up again by the request URL. The element gives the
 * article file name and the archive limit, and later takes the stored item count. A feed removed
 * between the two calls is stored without expiry and is then left uncounted.
 */
#include "app/store/feed_response.h"

#include "app/feed/local_file_names.h"
#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/stale_limit.h"
#include "xml/attribute.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

xml::TXpElement* FindFeedOfRequest(const xml::TXpDocument& feedList, std::string_view requestUrl) {
  xml::TXpElement* found = nullptr;
  auto feeds = feedList.GetElementsByTagName(u"xmlurl");
  for (const auto& node : *feeds)
    if (ConvertSpace(NodeText(*node)) == requestUrl) found = static_cast<xml::TXpElement*>(node.get());
  return found;
}

ArticleLimit FeedArticleLimit(const xml::TXpElement* xmlurl) {
  // With no known feed the archive stays on (first field true) and no hour limit is set, so
  // nothing expires.
  if (!xmlurl) return {true, std::nullopt};
  std::string stale = xml::XpToUtf8(xmlurl->GetAttribute(u"stale"));
  // Only the kNoArchiveStale value turns the archive off. Any other stale value keeps it and has
  // StaleLimitHours derive the hour limit from stale and period.
  if (stale == kNoArchiveStale) return {false, std::nullopt};
  return {true, StaleLimitHours(stale, xml::XpToUtf8(xmlurl->GetAttribute(u"period")))};
}

void SetFeedCount(xml::TXpElement& xmlurl, int itemCount) {
  // For example, an itemCount of 7 becomes "(7)".
  std::u16string count = u"(" + xml::XpFromUtf8(std::to_string(itemCount)) + u")";
  // Changed in place, so that count stays the first attribute as the list writes it.
  if (xml::TXpAttribute* attribute = xmlurl.GetAttributeNode(u"count"))
    attribute->SetNodeValue(std::move(count));
  else
    xmlurl.SetAttribute(u"count", count);
}

std::filesystem::path ResponseArticleFile(const xml::TXpElement* xmlurl, std::string_view requestUrl,
                                          const std::filesystem::path& newsFolder) {
  // A known feed is named from its element's own text. Otherwise the request URL goes through
  // RevertSpace before Strip turns it into a file name in the news folder.
  return newsFolder / Strip(xmlurl ? NodeText(*xmlurl) : RevertSpace(requestUrl));
}

StoredFeedBody StoreFeedBodyResponse(const xml::TXpDocument& feedList, std::string_view requestUrl, FeedText body,
                                     std::string_view feedAddress, const std::filesystem::path& newsFolder,
                                     NormaliseSettings normalise, bool readChannelTitle, const FeedDates& dates) {
  const xml::TXpElement* feed = FindFeedOfRequest(feedList, requestUrl);
  // normalise is taken by value, so setting the address here changes only this call's settings.
  normalise.feedAddress = feedAddress;
  // No ticker settings means every stored article is wanted, and the disk is always the real one.
  return StoreFeedBody(std::move(body),
                       {ResponseArticleFile(feed, requestUrl, newsFolder), FeedArticleLimit(feed), std::move(normalise),
                        readChannelTitle, std::nullopt},
                       dates, RealDisk());
}

void CountResponse(xml::TXpDocument& feedList, std::string_view requestUrl, int itemCount) {
  // The feed is looked up again rather than kept from the store call, so a feed removed meanwhile
  // is skipped.
  if (xml::TXpElement* feed = FindFeedOfRequest(feedList, requestUrl)) SetFeedCount(*feed, itemCount);
}

}  // namespace wendrel::app
