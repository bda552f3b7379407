// Feeds shaped as publishers write them, through the one store pipeline: one table per behaviour, each row
// a minimal sample with what the stored article file must show.
#include <gtest/gtest.h>

#include <vector>

#include "tests/app/store/stored_feed_shape.h"

namespace wendrel::app {
namespace {

using FeedShapeTest = testing::StoredFeedShapeTest;
using testing::ShapeCase;

TEST_F(FeedShapeTest, PlainFeedsKeepTitleLinkDateDescriptionAndEnclosure) {
  const std::vector<ShapeCase> cases = {
      {"RSS 2.0 podcast episode",
       "<rss version=\"2.0\"><channel><title>Pod</title><item><title>Ep 1</title><link>https://pod.example/1</link>"
       "<pubDate>Sat, 12 Dec 2026 09:00:00 GMT</pubDate><description>Notes</description>"
       "<enclosure url=\"https://pod.example/ep1.mp3\" length=\"1\" type=\"audio/mpeg\"/></item></channel></rss>",
       {"Pod", "Ep 1", "https://pod.example/1", "12/12/2026 10:00:00", "Notes", "https://pod.example/ep1.mp3"}},
      {"Atom 1.0 entry",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Blog</title><entry><title>Post</title>"
       "<link href=\"https://blog.example/post\"/><updated>2026-12-12T09:00:00Z</updated>"
       "<content type=\"html\">&lt;p&gt;Body&lt;/p&gt;</content></entry></feed>",
       {"Blog", "Post", "https://blog.example/post", "12/12/2026 10:00:00", "<p>Body</p>", ""}},
  };
  ExpectStoredShapes(cases);
}

}  // namespace
}  // namespace wendrel::app
