/*
 * Stores one fetched feed on a worker. It decodes the body by its detected encoding and passes it,
 * with the job's file, limit, normalising and ticker settings, to StoreFeedBody. It then folds the
 * result, or any thrown error, into a StoreJobResult.
 */
#include "app/poll/feed_store_job.h"

#include <exception>

#include "app/store/feed_pipeline.h"

namespace wendrel::app {

namespace {

// Every fault that means the text could not be read as a feed reports NotAFeed.
FeedStatus StatusOf(FeedBodyFault fault) {
  switch (fault) {
    case FeedBodyFault::None: return FeedStatus::Stored;
    case FeedBodyFault::Cut: return FeedStatus::Truncated;
    case FeedBodyFault::TooLarge: return FeedStatus::TooLarge;
    case FeedBodyFault::UnreadableEncoding:
    case FeedBodyFault::NoFeed:
    case FeedBodyFault::Unparsable: return FeedStatus::NotAFeed;
  }
  return FeedStatus::NotAFeed;
}

}  // namespace

StoreJobResult RunStoreJob(StoreJob job, const FeedDates& dates, const Disk& disk) {
  StoreJobResult result;
  try {
    FeedText body = DecodeFeedBody(std::move(job.body), std::move(job.encoding));
    // Set after decoding, since DecodeFeedBody builds the text from the body and encoding alone.
    body.lengthDeclared = job.lengthDeclared;
    StoredFeedBody stored = StoreFeedBody(
        std::move(body),
        {std::move(job.articleFile), job.limit, std::move(job.normalise), false, std::move(job.tickerLines)}, dates,
        disk);
    result.status = StatusOf(stored.fault);
    result.message = std::move(stored.message);
    result.stored = std::move(stored.stored);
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
