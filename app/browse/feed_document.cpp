#include "app/browse/feed_document.h"

#include "app/feed/feed_encoding.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/feed_body.h"
#include "platform/text_kit.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {

BodyKind ClassifyBody(std::string_view trimmedBody) {
  if (trimmedBody.size() < kMinFeedBodyBytes) return BodyKind::TooShort;
  std::string lower = platform::LowerCase(trimmedBody);
  if (ContainsText(lower, "<html") || ContainsText(lower, "<meta ")) return BodyKind::Html;
  return BodyKind::Feed;
}

std::optional<std::string> FeedArticleDocument(std::string_view trimmedBody, const FeedDates& dates,
                                               NormaliseSettings settings, std::string_view feedAddress) {
  // As the poll judges an answer: bytes in an encoding that cannot be read are refused, an error page or
  // junk has no feed root, a cut body is refused, and a body that yields no items must parse.
  if (!DetectFeedEncoding(trimmedBody).readable) return std::nullopt;
  if (JudgeFeedBody(trimmedBody) != FeedBodyVerdict::Feed) return std::nullopt;
  settings.feedAddress = feedAddress;
  FeedNormaliser normaliser(dates, std::move(settings));
  NormalisedFeed feed = normaliser.NormaliseFeedText(trimmedBody);
  CapNormalisedItems(feed.entries, dates);
  std::optional<std::string> document = NewArticleDocument(std::move(feed).text(), NormaliseBySheet);
  if (document && !MayStoreArticles(document->find("<item") != std::string::npos, trimmedBody)) return std::nullopt;
  return document;
}

std::string ArticleDocumentTitle(std::string_view articleDocument) {
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(articleDocument.data(), articleDocument.size())) return {};
  xml::TXpElement* channel = ArticleChannel(model.Document());
  xml::TXpElement* title = channel ? channel->FindElement(u"title") : nullptr;
  return title ? TrimDoubleSpace(NodeText(*title)) : std::string();
}

}  // namespace wendrel::app
