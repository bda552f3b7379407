#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/feed/feed_dates.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/normalise.h"
#include "app/poll/poll_events.h"
#include "app/store/article_store.h"
#include "app/store/feed_body.h"

namespace wendrel::app {

// What a worker needs to store one fetched feed.
struct StoreJob {
  std::string body;
  std::filesystem::path articleFile;
  ArticleLimit limit;
  NormaliseSettings normalise;
  // With the ticker's settings only the stored articles that make ticker lines come back; all without.
  std::optional<TickerSettings> tickerLines;
  // The body's encoding, decided when it arrived (DetectFeedEncoding).
  FeedEncoding encoding;
  // The answer declared the body's length, which arrived whole.
  bool lengthDeclared = false;
};

struct StoreJobResult {
  FeedStatus status = FeedStatus::Stored;
  std::string message;
  StoredArticles stored;
};

// Decodes the body by its encoding and stores it through the feed pipeline (StoreFeedBody), as a store pool's
// worker runs it. Never raises: a body that is no feed or does not parse, and a file that cannot be read or
// written, end in the result's status.
StoreJobResult RunStoreJob(StoreJob job, const FeedDates& dates, const Disk& disk);

}  // namespace wendrel::app
