#include "app/poll/feed_store_job.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "app/feed/feed_body_text.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/style_sheets.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/feed_body.h"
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

// Stores the sheet's result tree; none when the normalised text does not parse.
std::optional<StoredArticles> StoreResultTree(std::string normalised, const StoreJob& job, const ArticleStore& store) {
  xslt::TXpFilterXML document;
  {
    xml::TXpObjModel feed;
    const bool parsed = LoadNormalisedFeed(feed, normalised);
    std::string().swap(normalised);
    if (!parsed) return std::nullopt;
    NormaliseBySheetInto(feed, document);
  }
  if (!MayStoreArticles(!ArticleItems(*document.ResultDocument()).empty(), job.body)) return std::nullopt;
  return store.Store(*document.ResultDocument(), job.articleFile, job.limit);
}

// Stores the sheet's result markup; none when the normalised text does not parse.
std::optional<StoredArticles> StoreResultMarkup(std::string normalised, const StoreJob& job,
                                                const ArticleStore& store) {
  std::optional<std::string> document = NewArticleDocument(std::move(normalised), NormaliseBySheet);
  if (!document || !MayStoreArticles(document->find("<item") != std::string::npos, job.body)) return std::nullopt;
  return store.Store(std::move(*document), job.articleFile, job.limit);
}

}  // namespace

StoreJobResult RunStoreJob(StoreJob job, const FeedDates& dates, const Disk& disk) {
  StoreJobResult result;
  // UTF-16 is decoded first, so that every later step reads the text, the root element's test included.
  const FeedEncoding encoding = DetectFeedEncoding(job.body);
  if (encoding.form != FeedEncoding::Form::Bytes) job.body = FeedTextBytes(job.body, encoding);
  // Bytes read in the wrong encoding would be stored as other characters: such a feed fails instead.
  if (!encoding.readable) {
    result.status = FeedStatus::NotAFeed;
    result.message = "The feed's encoding \"" + encoding.name + "\" cannot be read";
    return result;
  }
  switch (JudgeFeedBody(job.body)) {
    case FeedBodyVerdict::Feed: break;
    case FeedBodyVerdict::NoFeed:
      result.status = FeedStatus::NotAFeed;
      result.message = kNoFeedAnswerText;
      return result;
    case FeedBodyVerdict::Cut:
      result.status = FeedStatus::Truncated;
      result.message = kCutFeedText;
      return result;
  }
  try {
    std::string normalised;
    int droppedByCap = 0;
    {
      FeedNormaliser normaliser(dates, std::move(job.normalise));
      // The prepared body stands in for the received one from here on: holding both would double it.
      job.body = FeedTextOfBody(job.body);
      NormalisedFeed feed = normaliser.NormaliseFeedText(job.body);
      droppedByCap = CapNormalisedItems(feed.entries, dates);
      normalised = std::move(feed).text();
    }
    const ArticleStore store(dates, disk);
    std::optional<StoredArticles> stored = std::max(job.body.size(), normalised.size()) < kStoreAsMarkupBytes
                                               ? StoreResultTree(std::move(normalised), job, store)
                                               : StoreResultMarkup(std::move(normalised), job, store);
    if (!stored) {
      result.status = FeedStatus::NotAFeed;
      result.message = kUnparsableFeedText;
      return result;
    }
    result.stored = std::move(*stored);
    result.stored.droppedByCap += droppedByCap;
  } catch (const StoreError& error) {
    result.status = FeedStatus::StoreFailed;
    result.message = error.what();
  } catch (const std::exception& error) {
    // The normalising sheet refused the document.
    result.status = FeedStatus::NotAFeed;
    result.message = error.what();
  }
  return result;
}

}  // namespace wendrel::app
