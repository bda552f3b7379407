#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/feed_dates.h"

namespace wendrel::app {

enum class FeedKind { RSS, Atom };

// The description of an item whose feed gives it an empty one.
inline constexpr std::string_view kNoDescriptionText = "No Description found.";

struct NormaliseSettings {
  // Items more than this many hours old are left out; 0 keeps every item.
  int staleLimitHours = 0;
  // Accepted enclosure file extensions, lower case with the dot (".mp3").
  std::vector<std::string> podTypes;
  // The feed's address after redirects: the base of its relative links.
  std::string feedAddress;
};

// The normalised RSS 2.0 text of one feed, one entry per line. An item entry holds the whole item,
// its child lines separated by a single CR.
struct NormalisedFeed {
  // The channel's own entries come first, then from itemsBegin its items (and entries that hold nothing), then
  // kClosingEntries entries that close the channel and the document. The channel's entries begin with
  // kOpeningEntries that open the document and the channel, the entity DTD at kDtdEntry among them.
  static constexpr std::size_t kOpeningEntries = 5;
  static constexpr std::size_t kDtdEntry = 1;
  static constexpr std::size_t kClosingEntries = 2;
  std::vector<std::string> entries;
  std::size_t itemsBegin = 0;
  FeedKind kind = FeedKind::RSS;

  // The entries joined by CR LF: the normalised text.
  std::string text() const;
};

// Whether an entry of a normalised feed is an item's.
inline bool IsItemEntry(std::string_view entry) { return entry.starts_with("<item"); }

// Rewrites a received RSS (0.9x, 1.0, 2.0) or Atom (0.3, 1.0) body with plain string scanning into
// one normalised RSS 2.0 text: a fixed header, the entity DTD, the channel title, one image, the skip
// lists and one item per RSS item or Atom entry with the children title, description, link,
// pubDate, age, foundDate and (RSS only) enclosure. Never fails: what is missing comes out empty.
// Text it does not wrap in CDATA keeps its well-formed references and has every other "&" escaped;
// links, enclosure and image addresses are made absolute against the feed's address and the
// xml:base of the feed, channel, item and link elements, and one that is no http or https address is
// left empty.
class FeedNormaliser {
 public:
  FeedNormaliser(const FeedDates& dates, NormaliseSettings settings)
      : dates_(dates), settings_(std::move(settings)), feedBase_(settings_.feedAddress) {}

  // Called on the entries while items are captured, once they are many and again each time their number
  // has doubled since, so that a caller who keeps only some items can drop the others before all stand at once.
  using EntriesTrim = std::function<void(std::vector<std::string>& entries)>;

  // The body decoded into UTF-8 (DecodeFeedBody), already passed through TrimDoubleSpace; any bytes, NULs
  // included, are taken. The header names UTF-8.
  NormalisedFeed NormaliseFeedText(std::string_view body, EntriesTrim trim = {});

  // Appends to entries what each openTag ... closeTag section of text becomes ("<channel",
  // "<image", "<item", "<entry" or any other tag); true when openTag occurs in text at all.
  // OpenTag matches whole tag names only: "<item" finds "<item>" and "<item about=...>", not "<items>".
  bool CaptureItems(std::string_view openTag, std::string_view closeTag, std::string_view text,
                    std::vector<std::string>& entries);

  // The normalised children of one RSS item or Atom entry, each behind a CR; empty when the item is
  // older than the stale limit. Section is the text from the ">" of the open tag to the close tag;
  // attributes the text of the open tag behind its name, whose xml:base applies to the item's links.
  std::string GetRSSItems(std::string_view section, std::string_view attributes = {}) const;
  std::string GetAtomEntries(std::string_view section, std::string_view attributes = {}) const;

  // The channel's lastBuildDate while one feed is normalised: the date of items that carry none.
  const std::string& channelBuildDate() const { return channelBuildDate_; }

 private:
  // Appends pubDate, age and foundDate for the date; returns the item's age in hours, if it has one.
  std::optional<int> AppendDates(std::string& children, const ReformattedDate& date) const;
  bool IsStale(std::optional<int> ageHours) const;
  std::string RSSEnclosure(std::string_view section, std::string_view base) const;
  std::string RSSLink(std::string_view section, std::string_view base) const;
  std::string AtomLink(std::string_view section, std::string_view base) const;
  // What goes before a description so that its relative addresses resolve against base (empty when the
  // item's link serves as their base).
  std::string DescriptionBase(std::string_view base, std::string_view link, std::string_view description) const;
  std::string ImageEntry(std::string_view section) const;

  const FeedDates& dates_;
  NormaliseSettings settings_;
  std::string channelBuildDate_;
  // When the feed being normalised was found, read once for all its items: reading the local time
  // costs a look at the system's zone.
  std::string foundDate_;
  // The base of the channel's links while one feed is normalised: the feed's address rebased by the
  // xml:base of the feed and channel elements.
  std::string feedBase_;
  // While one feed is normalised: the caller's trim and the number of entries that calls it next.
  EntriesTrim trim_;
  std::size_t trimAt_ = 0;
};

}  // namespace wendrel::app
