#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "app/feed/date_time.h"
#include "app/feed/feed_dates.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// An article file keeps at most this many items: no reader scrolls further, and every item costs the store
// and the headline page. An archive's file also keeps at most this many bytes, as many as the largest feed
// the reader accepts. Past either, the oldest items go first, as an archive's ageing would drop them: the
// greatest age first (an item without a readable date counts as new), of equal ages the later in the file.
inline constexpr int kMaxArticleItems = 10000;
inline constexpr std::size_t kMaxArchiveBytes = 16u << 20;

// What the poll reports of a feed whose cap bit.
std::string ArticleCapText(int droppedItems);

// How long before now the local date and time was (AgeAt): zero for one still to come.
std::chrono::seconds AgeSpan(const FeedDates& dates, std::chrono::sys_seconds now, const DateTime& date);

// Holds an archive document to kMaxArticleItems items and its file text (ArticleFileText) to kMaxArchiveBytes;
// the text is written again when items go. Answers how many went.
int CapArchive(xml::TXpDocument& archive, std::string& fileText, const FeedDates& dates);

// Keeps of a normalised feed's entries (NormalisedFeed) the kMaxArticleItems youngest item entries, in their
// order, before any tree is built of them, so that a feed of many tiny items costs no more than one of
// kMaxArticleItems. Answers how many went. Ages are measured from now; a feed capped in steps while it is
// normalised keeps the same items as one capped at once when every step measures from the same now.
int CapNormalisedItems(std::vector<std::string>& entries, const FeedDates& dates, std::chrono::sys_seconds now);

}  // namespace wendrel::app
