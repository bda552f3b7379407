#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/article_store.h"

namespace wendrel::xml {
class TXpObjModel;
}

namespace wendrel::testsupport {

// The whole-document road of a normalised feed to its article file, kept as the reference that the feed
// pipeline's part-wise road is compared with: the normalised text parsed whole, passed through a transform
// whole into an article document's markup, and that markup parsed again and stored as one part.

// The markup of an article document made from a parsed normalised feed, as ISO-8859-1 bytes.
using ArticleTransform = std::function<std::string(xml::TXpObjModel& normalisedFeed)>;
// The parsed rss element taken as it stands.
std::string PlainArticleMarkup(xml::TXpObjModel& normalisedFeed);
// The rss element through the normalising sheet.
std::string NormaliseBySheet(xml::TXpObjModel& normalisedFeed);

// The article document of a normalised feed's text: the text parsed as the pipeline parses it
// (LoadNormalisedFeed), passed through the transform, under the declaration and the headlines style-sheet
// instruction. None when the text does not parse.
std::optional<std::string> NewArticleDocument(std::string_view normalisedText,
                                              const ArticleTransform& transform = PlainArticleMarkup);

// Stores an article document's markup with the store, as one part: parsed with its white space collapsed, as
// a stored file is read. Raises std::invalid_argument when the markup does not parse, and what the store
// raises.
app::StoredArticles StoreArticleDocument(const app::ArticleStore& store, std::string_view document,
                                         const std::filesystem::path& articleFile, const app::ArticleLimit& limit);

}  // namespace wendrel::testsupport
