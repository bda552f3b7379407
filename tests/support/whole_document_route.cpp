/*
 * Builds and stores article documents the whole-document way: a normalised feed's text is loaded
 * into a model, and a transform turns that model into markup placed under an XML declaration and
 * the headlines style-sheet line. That markup is parsed again and handed to the store as a single
 * part, and WholeDocument is what lets the store take it as one part.
 */
#include "tests/support/whole_document_route.h"

#include <stdexcept>
#include <utility>

#include "app/feed/ascii_markup.h"
#include "app/feed/style_sheets.h"
#include "app/store/article_file.h"
#include "xml/obj_model.h"
#include "xml/xml_writer.h"
#include "xslt/filter_xml.h"

namespace wendrel::testsupport {

namespace {

// A document handed to the store as its one part.
class WholeDocument final : public app::ArticleParts {
 public:
  explicit WholeDocument(xml::TXpDocument& document) : document_(&document) {}
  // std::exchange gives the document on the first call and null on each later one, so the store
  // sees exactly one part and then the end.
  xml::TXpDocument* Next() override { return std::exchange(document_, nullptr); }

 private:
  xml::TXpDocument* document_;
};

}  // namespace

std::string PlainArticleMarkup(xml::TXpObjModel& normalisedFeed) {
  std::string markup;
  // A model without a document element yields empty markup, not an error.
  if (xml::TXpElement* rss = normalisedFeed.GetDocumentElement())
    app::AppendAsciiMarkup(xml::XpGetXmlText(*rss), markup);
  return markup;
}

std::string NormaliseBySheet(xml::TXpObjModel& normalisedFeed) {
  xslt::TXpFilterXML result;
  app::NormaliseBySheetInto(normalisedFeed, result);
  std::string markup;
  app::AppendAsciiMarkup(result.GetResultText(), markup);
  return markup;
}

std::optional<std::string> NewArticleDocument(std::string_view normalisedText, const ArticleTransform& transform) {
  xml::TXpObjModel feed;
  if (!app::LoadNormalisedFeed(feed, normalisedText)) return std::nullopt;
  return "<?xml version=\"1.0\" encoding=\"" + std::string(app::StoredEncoding) + "\" ?>\r\n" +
         std::string(app::kHeadlinesStyleSheetLine) + "\r\n" + transform(feed);
}

app::StoredArticles StoreArticleDocument(const app::ArticleStore& store, std::string_view document,
                                         const std::filesystem::path& articleFile, const app::ArticleLimit& limit) {
  xml::TXpObjModel model;
  model.NormalizeData = true;
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(document.data(), document.size()))
    throw std::invalid_argument("The article document does not parse: " + std::string(document.substr(0, 80)));
  // The part only points at the model's document, so the model must stay alive until Store
  // returns, as it does here.
  WholeDocument part(model.Document());
  return store.Store(part, articleFile, limit);
}

}  // namespace wendrel::testsupport
