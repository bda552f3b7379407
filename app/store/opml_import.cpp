/*
 * Reads an OPML file into categories of feeds and adds them to the reader's feed lists.
 * ConvertOpml makes a category of each outline without an address whose first child element has
 * one, taking that outline's addressed children as its feeds. When there is no such outline, it
 * puts every addressed outline into one category named after the document's title. Feeds without a
 * usable http or https address, without a name, or repeated are left out and counted.
 * ReadChosenOpml refuses in network-client mode, asks for the file, converts it and shows why a
 * conversion failed. The three entry points then write a new list, append to the list's channel,
 * or append inside a picked category, and report what was left out.
 */
#include "app/store/opml_import.h"

#include <unordered_set>

#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/list_lines.h"
#include "app/store/parse_error_text.h"
#include "platform/text_kit.h"
#include "xml/attribute.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/named_node_map.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

constexpr std::u16string_view kAddressAttribute = u"xmlurl";
constexpr std::string_view kEmptyFeedList = R"(<rss version="2.0"><channel/></rss>)";

xml::TXpElement* AsElement(xml::TXpNode* node) {
  return node && node->NodeType() == xml::ELEMENT_NODE ? static_cast<xml::TXpElement*>(node) : nullptr;
}

xml::TXpElement* FirstChildElement(const xml::TXpNode& node) {
  for (xml::TXpNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
    if (xml::TXpElement* element = AsElement(child)) return element;
  return nullptr;
}

// Text, comments and other non-element nodes between outlines are passed over.
xml::TXpElement* NextSiblingElement(const xml::TXpNode& node) {
  for (xml::TXpNode* next = node.GetNextSibling(); next; next = next->GetNextSibling())
    if (xml::TXpElement* element = AsElement(next)) return element;
  return nullptr;
}

bool HasAddress(const xml::TXpElement& outline) { return outline.HasAttribute(std::u16string(kAddressAttribute)); }

// An absolute http or https address with a host and no control characters; empty otherwise.
std::string FeedAddress(std::string_view value) {
  std::string address(platform::Trim(value));
  std::string lower = platform::LowerCase(address);
  std::size_t hostStart = lower.starts_with("http://") ? 7 : lower.starts_with("https://") ? 8 : 0;
  if (hostStart == 0 || hostStart >= address.size() || address[hostStart] == '/') return {};
  for (const char ch : address)
    if (const auto c = static_cast<unsigned char>(ch); c < 0x20 || c == 0x7f) return {};
  return address;
}

// A feed's address as the poll requests it: entries and outlines with the same one are one feed.
std::string FeedKey(std::string_view address) { return ConvertSpace(address); }

// Walks the outlines in document order, naming each as the OPML convention does: the value of its
// "text" or "title" attribute, the later one in attribute order; an outline with neither keeps the name
// of the outline before it.
class OutlineConverter {
 public:
  explicit OutlineConverter(OpmlConversion& result) : result_(result) {}

  // Attributes are read in stored order and their names matched in any case, so when both "title"
  // and "text" are present the later one wins. name_ is only overwritten, never cleared, so an
  // outline with neither returns the previous outline's name.
  const std::string& NameOf(const xml::TXpElement& outline) {
    if (const xml::TXpNamedNodeMap* attributes = outline.Attributes())
      for (const auto& attribute : *attributes) {
        std::string attributeName = platform::LowerCase(xml::XpToUtf8(attribute->NodeName()));
        if (attributeName == "text" || attributeName == "title") name_ = xml::XpToUtf8(attribute->NodeValue());
      }
    return name_;
  }

  // Adds the outline to the category when it has a name and a usable address.
  void AddFeed(const xml::TXpElement& outline, OpmlCategory& category) {
    // Copied rather than bound, because NameOf returns name_, which later outlines overwrite, and
    // title is moved into the category below.
    std::string title = NameOf(outline);
    std::string value = xml::XpToUtf8(outline.GetAttribute(std::u16string(kAddressAttribute)));
    std::string address = FeedAddress(value);
    if (address.empty()) {
      // Only a non-blank address that fails counts as skipped; an outline whose address is blank
      // is dropped without being counted.
      if (!platform::Trim(value).empty()) ++result_.skippedAddresses;
      return;
    }
    // A feed that has no name yet, from itself or an earlier outline, is dropped without being
    // counted.
    if (title.empty()) return;
    // Repeats are found across all categories of this conversion, not only within one; the first
    // occurrence is kept.
    if (!seen_.insert(FeedKey(address)).second) {
      ++result_.alreadyListed;
      return;
    }
    category.feeds.push_back({std::move(title), std::move(address)});
  }

  void AddCategory(OpmlCategory category) {
    // A category whose feeds were all left out is not kept.
    if (!category.feeds.empty()) result_.categories.push_back(std::move(category));
  }

 private:
  OpmlConversion& result_;
  std::string name_;
  std::unordered_set<std::string> seen_;  // the feeds taken so far
};

OpmlConversion Refused(std::string_view message) {
  OpmlConversion refused;
  refused.error = message;
  return refused;
}

void AppendCategories(xml::TXpDocument& document, xml::TXpNode& parent, const std::vector<OpmlCategory>& categories) {
  for (const OpmlCategory& category : categories) {
    xml::Ref<xml::TXpElement> element = document.CreateElement(u"category");
    element->CreateChildElement(u"title")->CreateChildCDataSection(xml::XpFromUtf8(category.name));
    for (const OpmlFeed& feed : category.feeds)
      element->AppendChild(NewFeedEntry(document, {feed.title, 0, "0", "0", feed.address}));
    parent.AppendChild(element);
  }
}

void Show(const OpmlUi& ui, std::string_view message) {
  if (ui.showMessage) ui.showMessage(message);
}

// Why feeds were left out, one line for each reason; empty when none was.
std::string LeftOutMessage(const OpmlConversion& conversion) {
  std::string message = SkippedAddressesMessage(conversion.skippedAddresses);
  const std::string listed = AlreadyListedMessage(conversion.alreadyListed);
  // Example: 2 skipped addresses and 1 already-listed feed give both messages joined by a CR; a
  // single reason gives just its line.
  if (!listed.empty()) message += (message.empty() ? "" : "\r") + listed;
  return message;
}

// Says how many feeds the import left out, once it has been written.
void ShowLeftOut(const OpmlUi& ui, const OpmlConversion& conversion) {
  if (const std::string message = LeftOutMessage(conversion); !message.empty()) Show(ui, message);
}

// Leaves out the converted feeds the feed list has already, and the categories that leaves empty.
void LeaveOutListedFeeds(OpmlConversion& conversion, const ListFile& feedList) {
  std::unordered_set<std::string> listed;
  const auto addresses = feedList.dom().Document().GetElementsByTagName(u"xmlurl");
  // Both the list's addresses and the converted ones are compared as FeedKey makes them.
  for (const auto& xmlurl : *addresses) listed.insert(FeedKey(NodeText(*xmlurl)));
  for (OpmlCategory& category : conversion.categories)
    std::erase_if(category.feeds, [&](const OpmlFeed& feed) {
      const bool isListed = listed.contains(FeedKey(feed.address));
      // Added to the count from the conversion, so the final message covers repeats within the
      // file and feeds the list already has.
      if (isListed) ++conversion.alreadyListed;
      return isListed;
    });
  std::erase_if(conversion.categories, [](const OpmlCategory& category) { return category.feeds.empty(); });
}

// Leaves out what the feed list has; false, after saying so, when nothing is left to merge.
bool LeftToMerge(OpmlConversion& conversion, const ListFile& feedList, const OpmlUi& ui) {
  LeaveOutListedFeeds(conversion, feedList);
  if (!conversion.categories.empty()) return true;
  ShowLeftOut(ui, conversion);
  return false;
}

// The converted file, or none after the message that stopped the import was shown.
std::optional<OpmlConversion> ReadChosenOpml(const OpmlImportSettings& settings, const OpmlUi& ui, bool mergeImport) {
  auto show = [&ui](std::string_view message) { Show(ui, message); };
  // Checked before any dialog, so a network client never opens a file.
  if (settings.networkClientMode) {
    show(kNetworkClientImportRefusal);
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chosen = ui.openFile ? ui.openFile(kOpmlFilter) : std::nullopt;
  // A cancelled open dialog ends the import without a message.
  if (!chosen) return std::nullopt;
  OpmlConversion conversion = ConvertOpmlFile(*chosen, mergeImport);
  if (!conversion.error.empty()) {
    // A skipped count on an error means the no-feed check refused the file, so the refused
    // addresses are named along with it.
    if (conversion.skippedAddresses > 0) {
      show(conversion.error + "\r" + SkippedAddressesMessage(conversion.skippedAddresses));
    } else if (conversion.parserError.empty()) {
      show(conversion.error);
    } else {
      // Only a parse failure carries parser text, and it is also logged with the file's path.
      show(conversion.error + "\r" + conversion.parserError);
      if (ui.logError) ui.logError(chosen->string() + ": " + conversion.error + " " + conversion.parserError);
    }
    return std::nullopt;
  }
  return conversion;
}

xml::TXpElement& ListChannel(const ListFile& feedList) {
  xml::TXpElement* root = feedList.dom().GetDocumentElement();
  // Only the root's direct child elements are searched, and the first one named channel is used.
  for (xml::TXpElement* child = root ? FirstChildElement(*root) : nullptr; child; child = NextSiblingElement(*child))
    if (child->NodeName() == u"channel") return *child;
  throw StoreError("The feed list " + feedList.fileName().string() + " has no channel; nothing is imported");
}

}  // namespace

std::string SkippedAddressesMessage(int skipped) {
  if (skipped <= 0) return {};
  if (skipped == 1) return "1 feed was left out: its address is not an http or https address.";
  return std::to_string(skipped) + " feeds were left out: their addresses are not http or https addresses.";
}

std::string AlreadyListedMessage(int alreadyListed) {
  if (alreadyListed <= 0) return {};
  if (alreadyListed == 1) return "1 feed was left out: its address is already in the feed list.";
  return std::to_string(alreadyListed) + " feeds were left out: their addresses are already in the feed list.";
}

OpmlConversion ConvertOpml(std::string_view text, bool mergeImport) {
  // The size limit also holds for text passed to this function directly.
  if (text.size() > kMaxOpmlBytes) return Refused(kOpmlImproperMessage);
  xml::TXpObjModel model;
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(text.data(), text.size()) || !model.GetDocumentElement()) {
    OpmlConversion refused = Refused(kOpmlImproperMessage);
    // The parser's messages are kept so that ReadChosenOpml can show and log them.
    refused.parserError = ParseErrorText(model.Errors());
    return refused;
  }
  model.SetIgnoreCase(true);
  xml::TXpElement& root = *model.GetDocumentElement();

  auto outlines = root.GetElementsByTagName(u"outline");
  if (outlines->GetLength() == 0) return Refused(kOpmlNoOutlineMessage);
  bool anyAddress = false;
  // Stops at the first outline with an address; a merge into an existing list needs at least one.
  for (int i = 0; i < outlines->GetLength() && !anyAddress; ++i)
    anyAddress = HasAddress(*static_cast<xml::TXpElement*>(outlines->Item(i)));
  if (mergeImport && !anyAddress) return Refused(kOpmlNoOutlineMessage);

  std::string title;
  if (xml::TXpElement* titleElement = root.FindElement(u"title")) title = xml::XpToUtf8(titleElement->GetText());
  // The title names the single category built when no outline groups feeds.
  if (title.empty()) title = kDefaultImportTitle;

  OpmlConversion result;
  OutlineConverter converter(result);
  bool foundCategory = false;
  for (int i = 0; i < outlines->GetLength(); ++i) {
    auto& outline = *static_cast<xml::TXpElement*>(outlines->Item(i));
    // An outline with an address is a feed and never a category.
    if (HasAddress(outline)) continue;
    // NameOf runs on the group before its feeds, so a feed without a name of its own takes the
    // category's name.
    OpmlCategory category{converter.NameOf(outline), {}};
    xml::TXpElement* first = FirstChildElement(outline);
    // A group whose first child element is not a feed is passed over, even when later children are
    // feeds.
    if (!first || !HasAddress(*first)) continue;
    foundCategory = true;
    for (xml::TXpElement* feed = first; feed; feed = NextSiblingElement(*feed))
      if (HasAddress(*feed)) converter.AddFeed(*feed, category);
    converter.AddCategory(std::move(category));
  }
  // When no outline grouped feeds, every addressed outline in document order goes into one
  // category.
  if (!foundCategory) {
    OpmlCategory category{title, {}};
    for (int i = 0; i < outlines->GetLength(); ++i) {
      auto& outline = *static_cast<xml::TXpElement*>(outlines->Item(i));
      if (HasAddress(outline))
        converter.AddFeed(outline, category);
      else
        converter.NameOf(outline);
    }
    converter.AddCategory(std::move(category));
  }
  // A list without a single feed is no feed list; writing it would only replace a good one.
  if (result.categories.empty()) {
    OpmlConversion refused = Refused(kOpmlNoOutlineMessage);
    // The skipped count lets ReadChosenOpml say why no feed was left.
    refused.skippedAddresses = result.skippedAddresses;
    return refused;
  }
  return result;
}

OpmlConversion ConvertOpmlFile(const std::filesystem::path& fileName, bool mergeImport) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(fileName, error);
  // The size is checked before reading, so an oversized file is never loaded; an unreadable one
  // gives the same message.
  if (error || size > kMaxOpmlBytes) return Refused(kOpmlImproperMessage);
  try {
    return ConvertOpml(ReadFileBytes(fileName), mergeImport);
  } catch (const StoreError&) {
    return Refused(kOpmlImproperMessage);
  }
}

std::string ConvertedFeedList(const std::vector<OpmlCategory>& categories) {
  xml::TXpObjModel model;
  model.SetFormattedOutput(true);
  model.LoadMemory(kEmptyFeedList.data(), kEmptyFeedList.size());
  // The shell's only child element is its channel.
  xml::TXpElement& channel = *FirstChildElement(*model.GetDocumentElement());
  AppendCategories(model.Document(), channel, categories);
  return ListFileText(*model.GetDocumentElement());
}

std::optional<std::filesystem::path> ImportOpmlNewFile(const OpmlImportSettings& settings, const OpmlUi& ui) {
  std::optional<OpmlConversion> conversion = ReadChosenOpml(settings, ui, false);
  if (!conversion) return std::nullopt;
  std::filesystem::path preset = settings.appFolder / kConvertedFileName;
  std::optional<std::filesystem::path> chosen = ui.saveFile ? ui.saveFile(preset) : std::nullopt;
  if (!chosen) return std::nullopt;  // cancelled: an earlier list at the preset stays as it was
  // A chosen but empty path falls back to the preset.
  std::filesystem::path target = chosen->empty() ? preset : *chosen;
  // The new file is not compared with any existing list; the left-out message covers only what the
  // conversion dropped.
  ReplaceFile(target, ConvertedFeedList(conversion->categories));
  ShowLeftOut(ui, *conversion);
  return target;
}

bool ImportOpmlMerge(ListFile& feedList, const OpmlImportSettings& settings, const OpmlUi& ui) {
  std::optional<OpmlConversion> conversion = ReadChosenOpml(settings, ui, true);
  if (!conversion) return false;
  // Looked up before anything is left out or shown, so a list without a channel raises StoreError
  // before any message appears.
  xml::TXpElement& channel = ListChannel(feedList);
  if (!LeftToMerge(*conversion, feedList, ui)) return false;
  // The list is backed up before SaveChange appends the categories inside its callback.
  feedList.Backup();
  feedList.SaveChange([&] { AppendCategories(feedList.dom().Document(), channel, conversion->categories); });
  ShowLeftOut(ui, *conversion);
  return true;
}

bool ImportOpmlToCategory(ListFile& feedList, const OpmlImportSettings& settings, const OpmlUi& ui) {
  std::optional<OpmlConversion> conversion = ReadChosenOpml(settings, ui, false);
  // Feeds already listed are removed before a category is asked for, so nothing is asked when
  // nothing is left.
  if (!conversion || !LeftToMerge(*conversion, feedList, ui)) return false;
  // The index counts every category element in document order, nested ones included; no pick gives
  // -1.
  int picked = ui.pickCategory ? ui.pickCategory().value_or(-1) : -1;
  auto categories = feedList.dom().Document().GetElementsByTagName(u"category");
  if (picked < 0 || picked >= categories->GetLength()) {
    if (ui.showMessage) ui.showMessage(kCategoryMustBeSelectedMessage);
    return false;
  }
  xml::TXpNode& target = *categories->Item(picked);
  feedList.Backup();
  feedList.SaveChange([&] { AppendCategories(feedList.dom().Document(), target, conversion->categories); });
  ShowLeftOut(ui, *conversion);
  return true;
}

}  // namespace wendrel::app
