#include "app/store/feed_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feed/entity_dtd.h"
#include "app/feed/feed_body_text.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/feed_body.h"
#include "app/store/parse_error_text.h"
#include "app/store/stored_markup.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xslt/filter_xml.h"

namespace wendrel::app {

namespace {

// A part of the normalising sheet's result is made of at most this many items or, unless it is one item, this
// many bytes of their normalised text, so that the feed's tree and the result's stay small whatever the feed's
// shape: a tree costs several times its text, and for tiny items the normalised text is several times the body.
constexpr std::size_t kPartItems = 64;
constexpr std::size_t kPartBytes = 1 << 20;

// A part of a normalised feed's text does not parse: where and why, as the parser words it.
struct UnparsablePart {
  std::string error;
};

// The normalising sheet's article document of a normalised feed, a part at a time. A feed whose items fit
// one part comes whole; a bigger one first as its channel alone, then in parts of its items. Each part's
// entries go once it is made. The store takes only the items of a later part, so a later part is made of its
// items inside the document's opening and closing entries alone, without the channel's title, image and lists
// and without the entity DTD when its items use none of its entities: the channel is read once, and items the
// sheet finds among its own entries come with the first part only.
class SheetParts final : public ArticleParts {
 public:
  explicit SheetParts(NormalisedFeed feed)
      : feed_(std::move(feed)),
        next_(feed_.itemsBegin),
        end_(feed_.entries.size() - NormalisedFeed::kClosingEntries),
        whole_(PartEnd() == end_) {}

  // The first part, made when first asked for; raises UnparsablePart.
  xml::TXpDocument& First() {
    if (!result_) Make(whole_ ? PartEnd() : next_);
    return *result_->ResultDocument();
  }

  // Whether the document has items: the first part's, or item entries still to come.
  bool HasItems() {
    if (!ArticleItems(First()).empty()) return true;
    return std::any_of(feed_.entries.begin() + static_cast<std::ptrdiff_t>(next_),
                       feed_.entries.begin() + static_cast<std::ptrdiff_t>(end_), IsItemEntry);
  }

  xml::TXpDocument* Next() override {
    if (!handedFirst_) {
      handedFirst_ = true;
      return &First();
    }
    if (next_ == end_) return nullptr;
    Make(PartEnd());
    return result_->ResultDocument();
  }

 private:
  // The end of the part that starts at next_.
  std::size_t PartEnd() const {
    std::size_t end = next_;
    std::size_t bytes = 0;
    while (end < end_ && end - next_ < kPartItems && (end == next_ || bytes + feed_.entries[end].size() <= kPartBytes))
      bytes += feed_.entries[end++].size();
    return end;
  }

  // Runs the sheet over the channel's entries (the opening ones alone for a later part), those from next_ to
  // end and the closing ones.
  void Make(std::size_t end) {
    std::string text;
    const auto append = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) (text.empty() ? text : text += "\r\n") += feed_.entries[i];
    };
    if (!handedFirst_) {
      append(0, feed_.itemsBegin);
    } else {
      const auto items = feed_.entries.begin() + static_cast<std::ptrdiff_t>(next_);
      const bool needsDtd = std::any_of(items, items + static_cast<std::ptrdiff_t>(end - next_), RefersToDtdEntity);
      append(0, NormalisedFeed::kDtdEntry);
      if (needsDtd) append(NormalisedFeed::kDtdEntry, NormalisedFeed::kDtdEntry + 1);
      append(NormalisedFeed::kDtdEntry + 1, NormalisedFeed::kOpeningEntries);
    }
    append(next_, end);
    append(end_, feed_.entries.size());
    for (std::size_t i = next_; i < end; ++i) std::string().swap(feed_.entries[i]);
    next_ = end;
    result_.reset();
    result_ = std::make_unique<xslt::TXpFilterXML>();
    xml::TXpObjModel feed;
    if (!LoadNormalisedFeed(feed, text)) throw UnparsablePart{ParseErrorText(feed.Errors())};
    std::string().swap(text);
    NormaliseBySheetInto(feed, *result_);
  }

  NormalisedFeed feed_;
  std::size_t next_;  // the first item entry not yet made into a part
  const std::size_t end_;
  const bool whole_;
  std::unique_ptr<xslt::TXpFilterXML> result_;
  bool handedFirst_ = false;
};

// A number of bytes as the messages give sizes: "16 MiB", "4 KiB", "100 bytes".
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1 << 10;
  constexpr std::size_t kMiB = 1 << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

StoredFeedBody Refused(FeedBodyFault fault, std::string message) {
  StoredFeedBody result;
  result.fault = fault;
  result.message = std::move(message);
  return result;
}

// A feed that does not parse, with where and why the parser stopped in the feed's text as the normaliser read
// it, or, should that parse, in the normalised part made of it.
StoredFeedBody Unparsable(std::string_view text, std::string partError) {
  std::string error = ParseError(text);
  if (error.empty()) error = std::move(partError);
  return Refused(FeedBodyFault::Unparsable,
                 std::string(kUnparsableFeedText) + (error.empty() ? std::string() : ": " + error));
}

}  // namespace

StoredFeedBody StoreFeedBody(FeedText body, FeedBodyTarget target, const FeedDates& dates, const Disk& disk) {
  // Bytes read in the wrong encoding would be stored as other characters: such a feed fails instead.
  if (!body.encoding.readable)
    return Refused(FeedBodyFault::UnreadableEncoding,
                   "The feed's encoding \"" + body.encoding.name + "\" cannot be read");
  if (body.passedLimit)
    return Refused(FeedBodyFault::TooLarge, "The feed's text, read as \"" + body.encoding.name + "\", is larger than " +
                                                SizeText(*body.passedLimit));
  switch (JudgeFeedBody(body.text, body.lengthDeclared)) {
    case FeedBodyVerdict::Feed: break;
    case FeedBodyVerdict::NoFeed: return Refused(FeedBodyFault::NoFeed, std::string(kNoFeedAnswerText));
    case FeedBodyVerdict::Cut: return Refused(FeedBodyFault::Cut, std::string(kCutFeedText));
    case FeedBodyVerdict::Unended: return Unparsable(FeedTextOfBody(body.text), {});
  }
  int droppedByCap = 0;
  std::optional<SheetParts> parts;
  // The text the normaliser reads stands in for the decoded body from here on: holding both would double it.
  // It is kept until the feed is stored, to say where a feed that does not parse goes wrong.
  const std::string text = FeedTextOfBody(body.text);
  std::string().swap(body.text);
  {
    FeedNormaliser normaliser(dates, std::move(target.normalise));
    // Items beyond the cap go while the feed is normalised, so that a feed of many tiny items never holds
    // the entries of all of them.
    const std::chrono::sys_seconds now = dates.clock().now();
    NormalisedFeed feed = normaliser.NormaliseFeedText(
        text, [&](std::vector<std::string>& entries) { droppedByCap += CapNormalisedItems(entries, dates, now); });
    droppedByCap += CapNormalisedItems(feed.entries, dates, now);
    parts.emplace(std::move(feed));
  }
  StoredFeedBody result;
  try {
    if (!MayStoreArticles(parts->HasItems(), text)) return Unparsable(text, {});
    // The title is read as the stored markup reads back, before the store changes the tree.
    if (target.readChannelTitle)
      result.channelTitle = ArticleChannelTitle(FormattedMarkup(*parts->First().GetDocumentElement()));
    result.stored = ArticleStore(dates, disk, target.tickerLines).Store(*parts, target.articleFile, target.limit);
  } catch (UnparsablePart& part) {
    return Unparsable(text, std::move(part.error));
  }
  result.stored.droppedByCap += droppedByCap;
  return result;
}

}  // namespace wendrel::app
