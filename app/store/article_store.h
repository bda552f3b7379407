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

// The merge of a fresh article document into the stored one (which must have a channel): every stored
// item is re-aged (an unreadable date becomes its found date, else now, and is written back) and
// dropped when older than the limit; every fresh item whose link no stored item had is copied in, in
// feed order, before the first stored item.
void MergeArticleDocuments(xml::TXpDocument& stored, const xml::TXpDocument& fresh, const ArticleLimit& limit,
                           const FeedDates& dates);

// A fresh article document handed over in parts, so that a feed of many items never stands as one tree. Each
// part is a whole article document with the feed's channel; the items of all parts, in order, are the
// document's. The channel (all but its items) is taken from the first part.
class ArticleParts {
 public:
  virtual ~ArticleParts() = default;
  // The next part, which the store may change; valid until the next call. nullptr after the last.
  virtual xml::TXpDocument* Next() = 0;
};

// Stores a feed's new article document as its article file, or merges it into the stored one: the
// stored items are re-aged and expired, the new items whose links are not stored yet are added in
// front of them, and an archive is held to its cap. The file is replaced only once the new one is
// completely written.
class ArticleStore {
 public:
  // With tickerLines, the stored articles answered are only those that make ticker lines.
  explicit ArticleStore(const FeedDates& dates, const Disk& disk = RealDisk(),
                        std::optional<TickerSettings> tickerLines = std::nullopt)
      : dates_(dates), disk_(disk), tickerLines_(tickerLines) {}

  // newDocument is an article document's text (NewArticleDocument). A stored archive that cannot be
  // read as an article file (it does not parse, or holds no channel) is moved aside as "<name>.damaged"
  // (never over an earlier one) and the fresh items are stored alone; an empty one is replaced. Raises
  // StoreError when the new document does not parse, the stored archive cannot be read or the file
  // cannot be written; the stored file then stays as it was.
  StoredArticles Store(std::string_view newDocument, const std::filesystem::path& articleFile,
                       const ArticleLimit& limit) const;
  // The same for a text the caller is done with: it goes as soon as it is parsed, so that a big feed's text
  // and the file written from its tree are never held at once.
  StoredArticles Store(std::string&& newDocument, const std::filesystem::path& articleFile,
                       const ArticleLimit& limit) const;
  // The same for an article document given as a tree (the normalising sheet's result), which spares
  // writing its markup and parsing it again; its texts are normalised in place as parsing would.
  StoredArticles Store(xml::TXpDocument& newDocument, const std::filesystem::path& articleFile,
                       const ArticleLimit& limit) const;
  // The same for a document given in parts: a file that is no archive is written a part at a time; an
  // archive takes the new items of each part as it comes. Raises StoreError when a part has no channel, and
  // passes on what Next raises; the stored file then stays as it was.
  StoredArticles Store(ArticleParts& newDocument, const std::filesystem::path& articleFile,
                       const ArticleLimit& limit) const;

 private:
  const FeedDates& dates_;
  const Disk& disk_;
  const std::optional<TickerSettings> tickerLines_;
};

}  // namespace wendrel::app
