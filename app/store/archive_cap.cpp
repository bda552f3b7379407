/*
 * Caps article files by age. It holds an archive document to kMaxArticleItems items and
 * kMaxArchiveBytes of text, and a normalised feed's entry list to kMaxArticleItems items before
 * any tree is built. Both paths give each item an age from its pubDate, or from foundDate when
 * pubDate does not parse, rank the items with OldestFirst, and drop from the front of that
 * ranking, keeping every other node and the order of the survivors. ArchiveCap ranks once in its
 * constructor; Apply then drops in rounds, rewriting the file text after each.
 */
#include "app/store/archive_cap.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/feed/article_date.h"
#include "app/feed/normalise.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/stored_markup.h"
#include "xml/document.h"
#include "xml/element.h"

namespace wendrel::app {

namespace {

// Positions of the ages, oldest first: the greatest age first, of equal ages the later position.
std::vector<std::size_t> OldestFirst(const std::vector<std::chrono::seconds>& ages) {
  std::vector<std::size_t> order(ages.size());
  // Sorting positions rather than ages keeps each item's place; ages {5, 9, 5} give the order {1,
  // 2, 0}: the oldest first, then the later of the two equal ages.
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&ages](std::size_t a, std::size_t b) { return ages[a] != ages[b] ? ages[a] > ages[b] : a > b; });
  return order;
}

std::chrono::seconds AgeOfDates(const FeedDates& dates, std::chrono::sys_seconds now, std::string_view pubDate,
                                std::string_view foundDate) {
  std::optional<DateTime> date = ParseArticleDate(pubDate);
  if (!date) date = ParseArticleDate(foundDate);
  // With neither date readable the age is zero, so such an item ranks as the newest and goes last.
  return date ? AgeSpan(dates, now, *date) : std::chrono::seconds::zero();
}

// The text of the last <name>...</name> in an item entry; the dates stand behind the feed's own texts.
std::string_view EntryChildText(std::string_view entry, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  // rfind takes the last opening tag, because the entry's own dates follow the feed's texts; a
  // missing opening or closing tag gives an empty text, which then fails to parse.
  const std::size_t at = entry.rfind(open);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + open.size();
  const std::size_t end = entry.find("</" + std::string(name) + ">", from);
  return end == std::string_view::npos ? std::string_view() : entry.substr(from, end - from);
}

class ArchiveCap {
 public:
  ArchiveCap(xml::TXpDocument& archive, const FeedDates& dates) : archive_(archive), items_(ArticleItems(archive)) {
    // A single now for every item, so ages are all measured against the same moment.
    const std::chrono::sys_seconds now = dates.clock().now();
    std::vector<std::chrono::seconds> ages;
    ages.reserve(items_.size());
    for (xml::TXpElement* item : items_)
      ages.push_back(AgeOfDates(dates, now, ChildText(*item, kItemPubDate), ChildText(*item, kItemFoundDate)));
    oldestFirst_ = OldestFirst(ages);
  }

  int Apply(std::string& text) {
    // The count cap comes first, as one Drop of all the excess items.
    if (items_.size() > static_cast<std::size_t>(kMaxArticleItems))
      Drop(items_.size() - static_cast<std::size_t>(kMaxArticleItems), text);
    while (text.size() > kMaxArchiveBytes && dropped_ < items_.size()) {
      // Enough of the oldest items to bring the text below the cap, measured one by one.
      std::size_t excess = text.size() - kMaxArchiveBytes;
      std::size_t count = 0;
      for (std::size_t i = dropped_; i < items_.size() && excess > 0; ++i, ++count)
        excess -= std::min(excess, FormattedMarkup(*items_[oldestFirst_[i]]).size());
      // Sizes are measured item by item, so the rewritten text can still be over the cap and the
      // loop measures again. At least one item goes each round, so the loop ends; it also stops
      // once every item is gone. Example: 300 bytes over, with oldest items of 200 and 150 bytes,
      // gives count 2.
      Drop(std::max<std::size_t>(count, 1), text);
    }
    return static_cast<int>(dropped_);
  }

 private:
  // Removes the next count oldest items in one pass over the channel and writes the text again.
  void Drop(std::size_t count, std::string& text) {
    std::unordered_set<const xml::TXpNode*> gone;
    // Positions past the end are skipped, and dropped_ grows only by the number actually gathered.
    for (std::size_t i = dropped_; i < dropped_ + count && i < items_.size(); ++i) gone.insert(items_[oldestFirst_[i]]);
    dropped_ += gone.size();
    xml::TXpElement* channel = ArticleChannel(archive_);
    std::vector<xml::Ref<xml::TXpNode>> kept;
    kept.reserve(static_cast<std::size_t>(channel->ChildNodes().GetLength()));
    // Non-item children stay, and the surviving children keep their order.
    for (const auto& child : channel->ChildNodes())
      if (!gone.contains(child.get())) kept.emplace_back(child.get());
    channel->ClearChildNodes();
    for (const xml::Ref<xml::TXpNode>& child : kept) channel->AppendChild(child);
    // The whole file text is rebuilt from the trimmed document, so after a drop the text matches
    // the tree.
    text = ArticleFileText(*archive_.GetDocumentElement());
  }

  xml::TXpDocument& archive_;
  std::vector<xml::TXpElement*> items_;
  std::vector<std::size_t> oldestFirst_;
  std::size_t dropped_ = 0;
};

}  // namespace

std::string ArticleCapText(int droppedItems) {
  return "An article file keeps at most " + std::to_string(kMaxArticleItems) + " items, an archive at most " +
         std::to_string(kMaxArchiveBytes >> 20) + " MiB: the " + std::to_string(droppedItems) +
         " oldest items were dropped";
}

std::chrono::seconds AgeSpan(const FeedDates& dates, std::chrono::sys_seconds now, const DateTime& date) {
  // The stored date is local time; the feed's zone converts it to UTC before the age is taken.
  return AgeAt(now, dates.zone().toUtc(date));
}

int CapArchive(xml::TXpDocument& archive, std::string& fileText, const FeedDates& dates) {
  return ArchiveCap(archive, dates).Apply(fileText);
}

int CapNormalisedItems(std::vector<std::string>& entries, const FeedDates& dates, std::chrono::sys_seconds now) {
  std::vector<std::size_t> itemPositions;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (IsItemEntry(entries[i])) itemPositions.push_back(i);
  // At or under the cap nothing is ranked or moved.
  if (itemPositions.size() <= static_cast<std::size_t>(kMaxArticleItems)) return 0;
  std::vector<std::chrono::seconds> ages;
  ages.reserve(itemPositions.size());
  for (std::size_t position : itemPositions) {
    const std::string_view entry = entries[position];
    ages.push_back(AgeOfDates(dates, now, EntryChildText(entry, "pubDate"), EntryChildText(entry, "foundDate")));
  }
  const std::vector<std::size_t> oldestFirst = OldestFirst(ages);
  const std::size_t dropping = itemPositions.size() - static_cast<std::size_t>(kMaxArticleItems);
  std::vector<bool> gone(entries.size(), false);
  // Only item entries are ever marked, so every other entry stays.
  for (std::size_t i = 0; i < dropping; ++i) gone[itemPositions[oldestFirst[i]]] = true;
  std::size_t kept = 0;
  // Compacts in place: each kept entry moves down over the gaps in order, so 10003 items lose
  // their 3 oldest.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (gone[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
  entries.shrink_to_fit();
  return static_cast<int>(dropping);
}

}  // namespace wendrel::app
