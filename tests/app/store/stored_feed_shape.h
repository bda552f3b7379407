#pragma once

// Feed bodies shaped as publishers write them, through the one store pipeline, read back as the stored
// article file shows them.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/feed_dates.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/style_sheets.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/feed_pipeline.h"
#include "app/store/file_replace.h"
#include "tests/app/feed/test_clock.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app::testing {

// What the stored article file shows of a feed's first item (and its channel title); the pipeline's
// message in channelTitle when it stored nothing.
struct StoredShape {
  std::string channelTitle;
  std::string title;
  std::string link;
  std::string pubDate;
  std::string description;
  std::string enclosureUrl;

  bool operator==(const StoredShape&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StoredShape& shape) {
  return out << "{channel \"" << shape.channelTitle << "\", title \"" << shape.title << "\", link \"" << shape.link
             << "\", date \"" << shape.pubDate << "\", description \"" << shape.description << "\", enclosure \""
             << shape.enclosureUrl << "\"}";
}

// One row of a table of shapes: a minimal sample body (and the charset its answer's Content-Type names) and
// what its first item must be stored as.
struct ShapeCase {
  const char* shape;
  std::string body;
  StoredShape expected;
  std::string charset = {};
};

class StoredFeedShapeTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kFeedAddress = "https://feeds.example/news/feed.xml";

  // Stores the body, as an answer whose Content-Type names the charset, as a fresh feed whose text may take up to
  // maxTextBytes, and reads its first item back.
  StoredShape StoreAndRead(std::string body, std::string_view charset = {},
                           std::size_t maxTextBytes = static_cast<std::size_t>(kMaxFeedBytes)) {
    FeedBodyTarget target;
    target.articleFile = folder_ / "feed.xml";
    target.normalise.podTypes = {".mp3", ".m4a", ".mp4"};
    target.normalise.feedAddress = kFeedAddress;
    const StoredFeedBody result =
        StoreFeedBody(DecodeFeedBody(std::move(body), charset, maxTextBytes), std::move(target), dates_, RealDisk());
    StoredShape shape;
    if (result.fault != FeedBodyFault::None) {
      shape.channelTitle = "refused: " + result.message;
      return shape;
    }
    const std::string file = folder_.Read("feed.xml");
    xml::TXpObjModel model;
    model.SetLoadExternalEntities(false);
    if (!model.LoadMemory(file.data(), file.size())) {
      shape.channelTitle = "unparsable: " + file;
      return shape;
    }
    xml::TXpElement* channel = ArticleChannel(model.Document());
    if (xml::TXpElement* title = channel ? channel->FindElement(u"title") : nullptr)
      shape.channelTitle = NodeText(*title);
    const std::vector<xml::TXpElement*> items = ArticleItems(model.Document());
    if (items.empty()) return shape;
    const xml::TXpElement& item = *items.front();
    shape.title = ChildText(item, kItemTitle);
    shape.link = ChildText(item, kItemLink);
    shape.pubDate = ChildText(item, kItemPubDate);
    shape.description = ChildText(item, kItemDescription);
    if (xml::TXpElement* enclosure = item.FindElement(u"enclosure"))
      shape.enclosureUrl = xml::XpToUtf8(enclosure->GetAttribute(u"url"));
    return shape;
  }

  // The headline page the stored article file renders as: the HTML the browser reads.
  std::string StoredHeadlinePage() {
    const std::string file = folder_.Read("feed.xml");
    xml::TXpObjModel model;
    model.SetLoadExternalEntities(false);
    if (!model.LoadMemory(file.data(), file.size())) return "unparsable: " + file;
    return xml::XpToUtf8(TransformWithSheet(model, HeadlineSheet()));
  }

  void ExpectStoredShapes(const std::vector<ShapeCase>& cases) {
    for (const ShapeCase& c : cases) EXPECT_EQ(StoreAndRead(c.body, c.charset), c.expected) << c.shape;
  }

  // Noon of 12 December 2026 UTC; the machine one hour east of UTC.
  FixedClock clock_{{2026, 12, 12, 12, 0, 0}};
  FixedTimeZone zone_{std::chrono::hours{1}};
  FeedDates dates_{clock_, zone_};
  testsupport::TempFolder folder_;
};

}  // namespace wendrel::app::testing
