#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/feed/feed_dates.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/normalise.h"
#include "app/store/article_store.h"
#include "app/store/file_replace.h"
#include "app/store/ticker_lines.h"

namespace wendrel::app {

// Where a received feed body is stored and how it is normalised.
struct FeedBodyTarget {
  std::filesystem::path articleFile;
  ArticleLimit limit;
  NormaliseSettings normalise;
  // The new article document's channel title is wanted (subscribing names the new feed after it).
  bool readChannelTitle = false;
  // Only the stored articles that make ticker lines with these settings are wanted; all when none.
  std::optional<TickerSettings> tickerLines;
};

// Why a received body stored nothing.
enum class FeedBodyFault {
  None,                // stored
  UnreadableEncoding,  // its bytes are in an encoding the converter does not know
  TooLarge,            // its text passes the limit it was decoded with
  NoFeed,              // no rss, RDF or feed root (kNoFeedAnswerText)
  Cut,                 // the feed stops before its root element ends, no length telling it whole (kCutFeedText)
  Unparsable,          // no article document, or one without items from a body that does not parse, or a whole
                       // body that stops before its root element ends
                       // (kUnparsableFeedText, and where and why the parser stopped)
};

struct StoredFeedBody {
  FeedBodyFault fault = FeedBodyFault::None;
  std::string message;       // why, for every fault
  StoredArticles stored;     // for None; droppedByCap counts the items the feed's own cap dropped too
  std::string channelTitle;  // when asked for: runs of blanks trimmed, empty when it has none
};

// The one road of a received feed body to its article file, for the poll's store jobs, the address bar and
// subscribing: the body comes decoded (DecodeFeedBody), so that every step reads the text; an encoding that
// cannot be read, a text past its limit, a body that is no feed and one cut short are refused (JudgeFeedBody); the
// body is normalised, its items capped, and parsed and passed through the normalising sheet a part at a time, each
// part going to ArticleStore as it is made, so that a feed of many items is never held as one tree. A part that does
// not parse refuses the whole feed and the stored file stays as it was. Raises StoreError as ArticleStore::Store does,
// and std::runtime_error when the normalising sheet refuses the feed.
StoredFeedBody StoreFeedBody(FeedText body, FeedBodyTarget target, const FeedDates& dates, const Disk& disk);

}  // namespace wendrel::app
