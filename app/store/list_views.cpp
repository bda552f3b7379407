/*
 * Works out what the window shows from the tree selection and the list documents: captions, the
 * page to open, and the feed address or topic search to run. LoadArticles and LoadTopics answer
 * nothing while dragging or when nothing is selected. For a category they answer the list file's
 * own page; otherwise they read the item found by the node's title.
 */
#include "app/store/list_views.h"

#include <charconv>

#include "app/feed/text_direction.h"
#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/local_address.h"
#include "platform/text_kit.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The first item of the list whose title (its first child) is exactly the node's text.
xml::TXpElement* ItemTitled(const xml::TXpDocument& list, std::string_view title) {
  auto items = list.GetElementsByTagName(u"item");
  // When titles repeat, the first item with that title wins.
  for (const auto& item : *items)
    if (ChildText(*item, 1) == title) return static_cast<xml::TXpElement*>(item.get());
  return nullptr;
}

const ListTreeNode* SelectedNode(const ListTree& tree) {
  return tree.selected() ? &tree.node(*tree.selected()) : nullptr;
}

}  // namespace

std::string SourceDisplayName(const std::filesystem::path& sourceFile) {
  std::string name = sourceFile.filename().string();
  // Drops the last four characters: wendrel.xml gives wendrel, and shorter names give an empty
  // string.
  name.resize(name.size() < 4 ? 0 : name.size() - 4);
  return name;
}

std::string FeedsMenuCaption(std::string_view displayName, int itemCount) {
  return "[ " + std::string(displayName) + " contains " + std::to_string(itemCount) + " Feeds ]";
}

std::string ArticlesCaption(std::string_view title) { return IsolatedText(title) + " : Articles"; }

std::string FeedListPageAfterLoad(const ListTree& tree, const std::filesystem::path& sourceFile) {
  // Compares the optional with 0, so only a selected top node gets a page; no selection gives an
  // empty string.
  return tree.selected() == 0 ? LocalAddress(sourceFile).Text() : std::string();
}

std::optional<ArticlesView> LoadArticles(const ListTree& tree, const xml::TXpDocument& feedList,
                                         const std::filesystem::path& sourceFile, bool treeDragging) {
  const ListTreeNode* node = SelectedNode(tree);
  if (treeDragging || !node) return std::nullopt;
  ArticlesView view;
  if (node->IsCategory()) {
    view.navigate = LocalAddress(sourceFile).Text();
    view.caption = std::string(kFeedsCaption);
    return view;
  }
  xml::TXpElement* item = ItemTitled(feedList, node->text);
  view.address = item ? ChildText(*item, 2) : std::string();
  // Without an address the view comes back with its caption, image and URL left empty.
  if (!view.address.empty()) {
    view.caption = ArticlesCaption(node->text);
    view.image = kArticlesTabImage;
    view.articlesUrl = view.address;
  }
  return view;
}

std::optional<TopicsView> LoadTopics(const ListTree& tree, const xml::TXpDocument& topicList,
                                     const std::filesystem::path& topicFile, bool treeDragging) {
  const ListTreeNode* node = SelectedNode(tree);
  if (treeDragging || !node) return std::nullopt;
  TopicsView view;
  if (node->IsCategory()) {
    view.navigate = LocalAddress(topicFile).Text();
    view.caption = std::string(kTopicsCaption);
    return view;
  }
  xml::TXpElement* item = ItemTitled(topicList, node->text);
  xml::TXpNode* topic = item ? ContentChild(*item, 2) : nullptr;
  // A missing item or topic child answers a view with no search phrase.
  if (!topic) return view;
  view.searchPhrase = NodeText(*topic);
  if (view.searchPhrase.empty()) return view;
  view.caption = node->text + " : Topics :";
  view.image = kArticlesTabImage;
  // Case sensitivity stays false unless the child is an element with a true case attribute.
  if (topic->NodeType() == xml::ELEMENT_NODE)
    view.caseSensitive = StrToBool(xml::XpToUtf8(static_cast<xml::TXpElement*>(topic)->GetAttribute(u"case")));
  return view;
}

bool UndoConcernsTopics(std::string_view firstTabCaption) {
  // Either caption means the topic list.
  return ContainsText(firstTabCaption, kTopicsCaption) || ContainsText(firstTabCaption, kSearchResultsCaption);
}

bool StrToBool(std::string_view text) {
  // Example: TRUE and -3 are true, while 0, 12x, an empty string and text with spaces are false,
  // because the whole text must parse as an integer that is not zero.
  if (platform::LowerCase(text) == "true") return true;
  long long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && number != 0;
}

}  // namespace wendrel::app
