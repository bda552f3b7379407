/*
 * Decides what the first tab's browser does with a navigation, and supplies the helpers it needs:
 * a mailto: filter, a folder test that resolves links, and the title of a tab opened from an
 * article page. Web1BeforeNavigate2 runs its checks in a fixed order on the percent-decoded
 * address and returns at the first match, so an earlier rule wins. For example, an image link is
 * refused even while an extra tab is active. LinkTitle reads the article file as XML and pairs a
 * matching link element with the element two places before it.
 */
#include "app/browse/link_rules.h"

#include <algorithm>
#include <array>

#include "app/feed/local_file_names.h"
#include "app/feed/text_direction.h"
#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/file_replace.h"
#include "app/store/list_views.h"
#include "app/store/local_address.h"
#include "platform/text_kit.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_list.h"
#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

constexpr std::array<std::string_view, 3> kImageExtensions = {".gif", ".jpg", ".png"};
constexpr std::string_view kTreeLinkMark = "||";
constexpr std::string_view kOwnListName = "Wendrel";
constexpr std::string_view kAboutBlank = "about:blank";
constexpr std::string_view kMailScheme = "mailto:";
// The fields of a mailto: link that a message is written from.
constexpr std::array<std::string_view, 5> kMailFields = {"to", "cc", "bcc", "subject", "body"};

bool StartsWithWww(std::string_view lower) { return lower.starts_with("www."); }

// Act fills only the action and the address; tree and name keep their defaults, which only
// SelectTreeNode reads.
LinkDecision Act(LinkAction action, std::string url = {}) { return {action, std::move(url), LinkTree::Feeds, {}}; }

bool InsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::filesystem::path relative = file.lexically_relative(folder.lexically_normal());
  // This is a purely lexical test on the two paths. With file /n/a/x.xml and folder /n, the
  // relative path is "a/x.xml", so the file is inside. With folder /m it is "../n/a/x.xml", so the
  // file is outside.
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

bool IsOwnPage(const LinkContext& context, std::string_view url) {
  const std::optional<LocalAddress> page = LocalAddress::Parse(url);
  return page && InsideAnyFolder(page->File(), context.ownFolders);
}

// Cuts a UTF-8 text after so many characters, never inside one.
std::string CutCharacters(const std::string& text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so the cut falls only at the first byte of a
    // character. Cutting "añob" at 2 counts 'a', then 'ñ' (skipping its second byte), reaches 'o'
    // with seen == 2 and returns "añ" (3 bytes). A text of at most that many characters comes back
    // whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == characters) return text.substr(0, i);
  }
  return text;
}

xml::TXpNode* PreviousElement(xml::TXpNode* node) {
  // Text, comment and other non-element siblings are stepped over.
  for (xml::TXpNode* previous = node->GetPreviousSibling(); previous; previous = previous->GetPreviousSibling())
    if (previous->NodeType() == xml::ELEMENT_NODE) return previous;
  return nullptr;
}

}  // namespace

bool InsideAnyFolder(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders) {
  // Links are followed first: a link inside a folder to a file elsewhere does not bring that file in.
  std::error_code error;
  // weakly_canonical resolves symbolic links in the existing part of the path and "." and ".."
  // lexically in the rest. A failure for the file, or for a folder, counts as outside.
  const std::filesystem::path real = std::filesystem::weakly_canonical(file, error);
  if (error) return false;
  return std::any_of(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
    std::error_code folderError;
    const std::filesystem::path realFolder = std::filesystem::weakly_canonical(folder, folderError);
    return !folderError && InsideFolder(real, realFolder);
  });
}

std::string MailLink(std::string_view url) {
  // The part before '?' (the addresses) is kept whole. Each '&'-separated field is kept raw and in
  // order when its decoded, lower-cased name is listed. "mailto:a@b?Subject=Hi&attach=x&body=y"
  // gives "mailto:a@b?Subject=Hi&body=y": the first kept field gets '?', the rest '&'.
  const std::size_t query = url.find('?');
  std::string link(url.substr(0, query));
  if (query == std::string_view::npos) return link;
  char separator = '?';
  std::string_view fields = url.substr(query + 1);
  while (!fields.empty()) {
    const std::string_view field = fields.substr(0, fields.find('&'));
    // The min covers the last field, which has no '&' after it. Empty fields, as in "&&", have an
    // empty name and are dropped.
    fields.remove_prefix(std::min(fields.size(), field.size() + 1));
    const std::string name = platform::LowerCase(PercentDecoded(field.substr(0, field.find('='))));
    if (std::find(kMailFields.begin(), kMailFields.end(), name) == kMailFields.end()) continue;
    link += separator;
    link += field;
    separator = '&';
  }
  return link;
}

bool TabNavigationAllowed(std::string_view url) { return IsWebAddress(url) || platform::LowerCase(url) == kAboutBlank; }

LinkDecision Web1BeforeNavigate2(const LinkContext& context, std::string_view url) {
  const std::string decoded = PercentDecoded(url);
  const std::string lower = platform::LowerCase(decoded);
  const bool www = StartsWithWww(lower);
  const bool web = www || IsWebAddress(decoded);
  const std::string target = www ? "http://" + std::string(url) : std::string(url);

  std::string extension = platform::LowerCase(UrlFileExtension(decoded));
  if (std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end())
    return Act(LinkAction::Refuse);
  // This probe comes after the image test but before the mailto: and "||" tests, so with an extra
  // tab active a web address is probed unless the probe has already let it by.
  if (context.extraTabActive && !context.navigatePassThrough && web) return Act(LinkAction::Probe, target);
  if (lower.starts_with(kMailScheme)) return Act(LinkAction::Mail, MailLink(url));

  // The name is the text after the first "||", minus its last two characters (the closing "||")
  // and one trailing blank. "x||Tech News||" gives "Tech News", and "x||Wendrel ||" gives
  // "Wendrel" and shows the feed list. A remainder shorter than two characters gives an empty
  // name.
  if (std::size_t mark = decoded.find(kTreeLinkMark); mark != std::string::npos) {
    std::string name = decoded.substr(mark + kTreeLinkMark.size());
    name.resize(name.size() < 2 ? 0 : name.size() - 2);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (name == kOwnListName) return Act(LinkAction::ShowFeedList);
    // The topic tree is named when the caption speaks of topics or of search results; any other
    // caption names the feed tree.
    bool topics = ContainsText(context.firstTabCaption, kTopicsCaption) ||
                  ContainsText(context.firstTabCaption, kSearchResultsCaption);
    return {LinkAction::SelectTreeNode, {}, topics ? LinkTree::Topics : LinkTree::Feeds, std::move(name)};
  }

  if (web) {
    const auto& podTypes = context.podTypes;
    // The extension was lower-cased above, so pod types match only when stored in lower case with
    // the dot.
    if (!extension.empty() && std::find(podTypes.begin(), podTypes.end(), extension) != podTypes.end())
      return Act(LinkAction::Enclosure, target);
    // A new tab opens when several tabs are allowed or no extra tab exists yet. Otherwise the last
    // extra tab's page is replaced.
    bool newTab = context.multipleTabs || context.extraTabs == 0;
    return Act(newTab ? LinkAction::OpenInNewTab : LinkAction::OpenInLastTab, target);
  }
  // Only non-web addresses reach this test, and a local file passes only when it lies inside an
  // own folder.
  if (lower == kAboutBlank || IsOwnPage(context, url)) return Act(LinkAction::Pass, std::string(url));
  return Act(LinkAction::Refuse);
}

std::optional<std::string> LinkTitle(const std::filesystem::path& page, std::string_view url) {
  std::string text;
  try {
    text = ReadFileBytes(page);
  } catch (const StoreError&) {
    // An article file that cannot be read gives no title.
    return std::nullopt;
  }
  xml::TXpObjModel model;
  // External entities of the article file are not loaded.
  model.SetLoadExternalEntities(false);
  if (!model.LoadMemory(text.data(), text.size()) || !model.GetDocumentElement()) return std::nullopt;
  const std::string decoded = PercentDecoded(url);
  std::optional<std::string> title;
  auto links = model.Document().GetElementsByTagName(u"link");
  for (int i = 0; i < links->GetLength(); ++i) {
    xml::TXpNode* link = links->Item(i);
    std::string linkText = NodeText(*link);
    // A link matches either the address as given or its decoded form.
    if (linkText != url && linkText != decoded) continue;
    xml::TXpNode* before = PreviousElement(link);
    // The title is the element two places before the link. A later match overwrites an earlier
    // one, so the last item wins.
    if (xml::TXpNode* titleElement = before ? PreviousElement(before) : nullptr) title = NodeText(*titleElement);
  }
  if (!title) return title;
  const std::string cut = CutCharacters(*title, kMaxTabTitleCharacters);
  // The "..." is added only when the cut shortened the title, and it goes after the isolated text,
  // not inside it.
  return cut == *title ? IsolatedText(cut) : IsolatedText(cut) + "...";
}

}  // namespace wendrel::app
