#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/feed_dates.h"
#include "app/store/archive_cap.h"
#include "app/store/file_replace.h"
#include "app/store/ticker_lines.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// How a feed keeps its articles.
struct ArticleLimit {
  // False: the article file is always just the newest document (stale "0").
  bool archive = false;
  // Stored items older than this many hours are dropped by the merge; none drops nothing.
  std::optional<int> staleLimitHours;
};

struct StoredArticles {
  int itemCount = 0;  // items of the article file as saved
  // What the ticker reads of them, in file order: of every item, or of those that make ticker lines when the
  // store was given ticker settings.
  std::vector<TickerArticle> items;
  // Where a stored archive that did not parse was moved before the fresh items replaced it; empty
  // when none was.
  std::filesystem::path damagedCopy;
  // The oldest items the cap (kMaxArticleItems, kMaxArchiveBytes) dropped, beyond those the age limit expired.
  int droppedByCap = 0;
};

// The suffix of a damaged archive moved aside; later ones get "-2", "-3", ... after it.
inline constexpr std::string_view kDamagedSuffix = ".damaged";

// A fresh article document handed over in parts, so that a feed of many items never stands as one tree. Each
// part is a whole article document with the feed's channel; the items of all parts, in order, are the
// document's. The channel (all but its items) is taken from the first part.
class ArticleParts {
 public:
  virtual ~ArticleParts() = default;
  // The next part, which the store may change; valid until the next call. nullptr after the last.
  virtual xml::TXpDocument* Next() = 0;
};

// Stores a feed's new article document as its article file, or merges it into the stored one: every stored
// item is re-aged (an unreadable date becomes its found date, else now, and is written back; text straight
// inside it, which no item's layout has, is dropped) and dropped when older than the limit, every new item
// whose link no stored item had is copied in, in feed order, before the first stored item, and an archive is
// held to its cap. The file is replaced only once the new one is completely written.
class ArticleStore {
 public:
  // With tickerLines, the stored articles answered are only those that make ticker lines.
  explicit ArticleStore(const FeedDates& dates, const Disk& disk = RealDisk(),
                        std::optional<TickerSettings> tickerLines = std::nullopt)
      : dates_(dates), disk_(disk), tickerLines_(tickerLines) {}

  // The new document comes in parts (the normalising sheet's results, as trees whose texts are normalised
  // here as parsing would): a file that is no archive is written a part at a time; an archive takes the new
  // items of each part as it comes. A stored archive that cannot be read as an article file (it does not
  // parse, or holds no channel) is moved aside as "<name>.damaged" (never over an earlier one) and the fresh
  // items are stored alone; an empty one is replaced. Raises StoreError when there is no part or a part has
  // no channel, the stored archive cannot be read or the file cannot be written, and passes on what Next
  // raises; the stored file then stays as it was.
  StoredArticles Store(ArticleParts& newDocument, const std::filesystem::path& articleFile,
                       const ArticleLimit& limit) const;

 private:
  const FeedDates& dates_;
  const Disk& disk_;
  const std::optional<TickerSettings> tickerLines_;
};

}  // namespace wendrel::app
