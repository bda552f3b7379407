/*
 * Produces OPML text by running the OPML style sheet over a feed-list DOM and putting an XML
 * declaration and CR LF before the result, then saves it at a path taken from the save dialog. The
 * whole list is transformed as loaded. For one category, a copy of its element replaces the empty
 * category of a minimal rss shell, so the same sheet sees a list holding only that category. Both
 * export functions ask the dialog first and build the text only after a name is chosen.
 */
#include "app/store/opml_export.h"

#include "app/feed/style_sheets.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_list.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

constexpr std::string_view kOpmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kCategoryShell = R"(<rss version="2.0"><channel><category/></channel></rss>)";

std::unique_ptr<xml::TXpObjModel> SourceModel(std::string_view text) {
  auto model = std::make_unique<xml::TXpObjModel>();
  model->NormalizeData = false;
  model->SetLoadExternalEntities(false);
  if (!model->LoadMemory(text.data(), text.size()) || !model->GetDocumentElement())
    throw StoreError("The feed list could not be read for the export");
  return model;
}

std::string OpmlOf(xml::TXpObjModel& source) {
  return std::string(kOpmlDeclaration) + "\r\n" + xml::XpToUtf8(TransformWithSheet(source, OpmlSheet()));
}

xml::TXpElement* CategoryAt(const ListFile& feedList, int categoryIndex) {
  // The index counts every category element in document order, nested ones included; an index out
  // of range gives null.
  auto categories = feedList.dom().Document().GetElementsByTagName(u"category");
  if (categoryIndex < 0 || categoryIndex >= categories->GetLength()) return nullptr;
  return static_cast<xml::TXpElement*>(categories->Item(categoryIndex));
}

// The preset of the save dialog: a category's title as a file name in the program folder.
std::filesystem::path CategoryPreset(const std::filesystem::path& appFolder, const xml::TXpElement& category) {
  std::string name;
  if (xml::TXpNode* title = category.FindElement(u"title")) name = xml::XpToUtf8(title->GetText());
  // Example: a title "News/Tech" gives "News_Tech.opml", and an empty title gives "Category.opml".
  for (char& c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (name.empty() || name == "." || name == "..") name = "Category";
  return appFolder / (name + std::string(kOpmlExtension));
}

bool SaveChosen(const std::filesystem::path& preset, const OpmlUi& ui, const std::function<std::string()>& text) {
  std::optional<std::filesystem::path> chosen = ui.saveFile ? ui.saveFile(preset) : std::nullopt;
  // An empty path counts as cancelled. The text is built only after this point, so a feed list
  // that did not load raises StoreError only once a name has been chosen.
  if (!chosen || chosen->empty()) return false;
  ReplaceFile(*chosen, text());
  return true;
}

}  // namespace

std::string FeedListOpml(const ListFile& feedList) {
  if (!feedList.loaded()) throw StoreError("The feed list " + feedList.fileName().string() + " did not load");
  return OpmlOf(feedList.dom());
}

std::string CategoryOpml(const ListFile& feedList, int categoryIndex) {
  xml::TXpElement* category = CategoryAt(feedList, categoryIndex);
  if (!category) throw StoreError("No category " + std::to_string(categoryIndex) + " in the feed list");
  std::unique_ptr<xml::TXpObjModel> source = SourceModel(kCategoryShell);
  xml::TXpDocument& document = source->Document();
  xml::TXpElement* shell = source->GetDocumentElement()->FindElement(u"category");
  xml::Ref<xml::TXpNode> copy = document.ImportNode(category, true);
  document.ForceOwnerDocument(copy.get());
  // The shell's channel ends up holding exactly the copied category with its nested categories.
  shell->ParentNode()->ReplaceChild(copy, shell);
  return OpmlOf(*source);
}

bool ExportOpml(const ListFile& feedList, const std::filesystem::path& appFolder, const OpmlUi& ui) {
  return SaveChosen(appFolder / kOpmlExportFileName, ui, [&] { return FeedListOpml(feedList); });
}

bool ExportOpmlCategory(const ListFile& feedList, const std::filesystem::path& appFolder, const OpmlUi& ui) {
  std::optional<int> picked = ui.pickCategory ? ui.pickCategory() : std::nullopt;
  xml::TXpElement* category = picked ? CategoryAt(feedList, *picked) : nullptr;
  if (!category) return false;
  // CategoryOpml looks the same index up again, so the saved text is that of the category the
  // preset was named after.
  return SaveChosen(CategoryPreset(appFolder, *category), ui, [&] { return CategoryOpml(feedList, *picked); });
}

}  // namespace wendrel::app
