#include "app/store/feed_pipeline.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/feed/feed_body_text.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/feed_body.h"
#include "app/store/stored_markup.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xslt/filter_xml.h"

namespace wendrel::app {

namespace {

// From this size on, of the body or of its normalised text, the sheet's result goes to the store as markup
// that is parsed again, so that the feed's tree and the result's never stand side by side: a big feed then
// peaks at about 12 rather than 19 times its size. The trees follow the normalised text, which for tiny
// items is several times the body (a 1 MB body of 64-byte items normalises to 2.8 MB). Smaller feeds hand
// over the result's tree, which spares parsing it again.
constexpr std::size_t kStoreAsMarkupBytes = 1 << 20;

// The channel title of an article document's markup, runs of blanks trimmed; empty when it has none.
std::string ChannelTitle(std::string_view articleDocument) {
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(articleDocument.data(), articleDocument.size())) return {};
  xml::TXpElement* channel = ArticleChannel(model.Document());
  xml::TXpElement* title = channel ? channel->FindElement(u"title") : nullptr;
  return title ? TrimDoubleSpace(NodeText(*title)) : std::string();
}

// Stores the sheet's result tree; none when the normalised text does not parse. body: the feed's text.
std::optional<StoredArticles> StoreResultTree(std::string normalised, std::string_view body,
                                              const FeedBodyTarget& target, const ArticleStore& store,
                                              StoredFeedBody& result) {
  xslt::TXpFilterXML document;
  {
    xml::TXpObjModel feed;
    const bool parsed = LoadNormalisedFeed(feed, normalised);
    std::string().swap(normalised);
    if (!parsed) return std::nullopt;
    NormaliseBySheetInto(feed, document);
  }
  if (!MayStoreArticles(!ArticleItems(*document.ResultDocument()).empty(), body)) return std::nullopt;
  // The title is read as the tree's markup reads back, before the store changes the tree.
  if (target.readChannelTitle)
    result.channelTitle = ChannelTitle(FormattedMarkup(*document.ResultDocument()->GetDocumentElement()));
  return store.Store(*document.ResultDocument(), target.articleFile, target.limit);
}

// Stores the sheet's result markup; none when the normalised text does not parse. body: the feed's text.
std::optional<StoredArticles> StoreResultMarkup(std::string normalised, std::string_view body,
                                                const FeedBodyTarget& target, const ArticleStore& store,
                                                StoredFeedBody& result) {
  std::optional<std::string> document = NewArticleDocument(std::move(normalised), NormaliseBySheet);
  if (!document || !MayStoreArticles(document->find("<item") != std::string::npos, body)) return std::nullopt;
  if (target.readChannelTitle) result.channelTitle = ChannelTitle(*document);
  return store.Store(std::move(*document), target.articleFile, target.limit);
}

StoredFeedBody Refused(FeedBodyFault fault, std::string message) {
  StoredFeedBody result;
  result.fault = fault;
  result.message = std::move(message);
  return result;
}

}  // namespace

StoredFeedBody StoreFeedBody(std::string body, FeedBodyTarget target, const FeedDates& dates, const Disk& disk) {
  // UTF-16 is decoded first, so that every later step reads the text, the root element's test included.
  const FeedEncoding encoding = DetectFeedEncoding(body);
  if (encoding.form != FeedEncoding::Form::Bytes) body = FeedTextBytes(body, encoding);
  // Bytes read in the wrong encoding would be stored as other characters: such a feed fails instead.
  if (!encoding.readable)
    return Refused(FeedBodyFault::UnreadableEncoding, "The feed's encoding \"" + encoding.name + "\" cannot be read");
  switch (JudgeFeedBody(body)) {
    case FeedBodyVerdict::Feed: break;
    case FeedBodyVerdict::NoFeed: return Refused(FeedBodyFault::NoFeed, std::string(kNoFeedAnswerText));
    case FeedBodyVerdict::Cut: return Refused(FeedBodyFault::Cut, std::string(kCutFeedText));
  }
  std::string normalised;
  int droppedByCap = 0;
  {
    FeedNormaliser normaliser(dates, std::move(target.normalise));
    // The prepared body stands in for the received one from here on: holding both would double it.
    body = FeedTextOfBody(body);
    // Items beyond the cap go while the feed is normalised, so that a feed of many tiny items never holds
    // the entries of all of them.
    const std::chrono::sys_seconds now = dates.clock().now();
    NormalisedFeed feed = normaliser.NormaliseFeedText(
        body, [&](std::vector<std::string>& entries) { droppedByCap += CapNormalisedItems(entries, dates, now); });
    droppedByCap += CapNormalisedItems(feed.entries, dates, now);
    normalised = std::move(feed).text();
  }
  StoredFeedBody result;
  const ArticleStore store(dates, disk);
  std::optional<StoredArticles> stored = std::max(body.size(), normalised.size()) < kStoreAsMarkupBytes
                                             ? StoreResultTree(std::move(normalised), body, target, store, result)
                                             : StoreResultMarkup(std::move(normalised), body, target, store, result);
  if (!stored) return Refused(FeedBodyFault::Unparsable, std::string(kUnparsableFeedText));
  result.stored = std::move(*stored);
  result.stored.droppedByCap += droppedByCap;
  return result;
}

}  // namespace wendrel::app
