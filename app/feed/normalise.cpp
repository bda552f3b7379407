#include "app/feed/normalise.h"

#include <algorithm>
#include <array>

#include "app/feed/entity_dtd.h"
#include "app/feed/feed_links.h"
#include "app/feed/feed_tags.h"
#include "app/feed/local_file_names.h"
#include "app/feed/show_age.h"
#include "app/feed/text_filters.h"
#include "app/feed/title_markup.h"
#include "app/feed/web_address.h"
#include "platform/text_kit.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kEmptyCData = "<![CDATA[]]>";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";
constexpr char kChildSeparator = '\r';
// Entries are trimmed only once they are this many: trimming fewer leaves the heap in pieces that later
// trees cannot reuse, and saves little.
constexpr std::size_t kFirstTrimEntries = 32768;

// The position of the first openTag in text that is a whole tag name ("<item" but not "<items").
std::size_t FindOpenTag(std::string_view text, std::string_view openTag) {
  for (std::size_t found = text.find(openTag); found != std::string_view::npos; found = text.find(openTag, found + 1)) {
    const std::size_t next = found + openTag.size();
    if (next == text.size() || std::string_view(" \t\r\n/>").find(text[next]) != std::string_view::npos) {
      return found;
    }
  }
  return std::string_view::npos;
}

void AppendChild(std::string& children, std::string_view tag, std::string_view content) {
  children += '<';
  children += tag;
  children += '>';
  children += content;
  children += "</";
  children += tag;
  children += '>';
  children += kChildSeparator;
}

// The text with every "&" outside its CDATA sections that begins no well-formed reference escaped.
std::string FixReferences(std::string_view text) {
  static constexpr std::string_view kOpen = "<![CDATA[";
  static constexpr std::string_view kClose = "]]>";
  // Text without an "&", nearly every title and description, has nothing to escape.
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string fixed;
  fixed.reserve(text.size());
  while (!text.empty()) {
    const std::size_t open = text.find(kOpen);
    fixed += ConvertAmp(text.substr(0, open));
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(kClose, open + kOpen.size());
    const std::size_t end = close == std::string_view::npos ? text.size() : close + kClose.size();
    fixed.append(text.substr(open, end - open));
    text.remove_prefix(end);
  }
  return fixed;
}

// The attribute text of the first openTag element in text: what stands between its name and its ">".
std::string_view OpenTagAttributes(std::string_view text, std::string_view openTag) {
  const std::size_t open = FindOpenTag(text, openTag);
  if (open == std::string_view::npos) return {};
  const std::string_view rest = text.substr(open + openTag.size());
  return rest.substr(0, rest.find('>'));
}

// The name (without a prefix) and attribute text of the document element: the first open tag that is no
// declaration, instruction, comment or document type.
struct RootElement {
  std::string_view name;
  std::string_view attributes;
};
RootElement FindRootElement(std::string_view body) {
  for (std::size_t less = body.find('<'); less != std::string_view::npos; less = body.find('<', less + 1)) {
    if (less + 1 < body.size() && body[less + 1] != '?' && body[less + 1] != '!' && body[less + 1] != '/') {
      const std::string_view rest = body.substr(less + 1);
      const std::size_t nameEnd = rest.find_first_of(" \t\r\n/>");
      if (nameEnd == std::string_view::npos) return {};
      std::string_view name = rest.substr(0, nameEnd);
      if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return {name, rest.substr(nameEnd, rest.find('>') - nameEnd)};
    }
  }
  return {};
}

// The feed's kind from its document element; a body whose root names neither (cut off, or no feed) is
// taken as RSS when it has a channel.
FeedKind KindOfFeed(std::string_view body, std::string_view rootName) {
  if (rootName == "feed") return FeedKind::Atom;
  if (rootName == "rss" || rootName == "RDF") return FeedKind::RSS;
  return ContainsText(body, "</channel>") ? FeedKind::RSS : FeedKind::Atom;
}

// True when raw XML text holds markup outside its CDATA sections: elements the feed wrote unescaped.
bool HoldsRawMarkup(std::string_view text) {
  for (std::size_t less = text.find('<'); less != std::string_view::npos; less = text.find('<', less + 1)) {
    if (text.compare(less, kCDataOpen.size(), kCDataOpen) != 0) return true;
    const std::size_t close = text.find(kCDataClose, less);
    if (close == std::string_view::npos) return false;
    less = close;
  }
  return false;
}

std::string TypeAttribute(std::string_view attributes) {
  return platform::LowerCase(AttributeValue(attributes, "type"));
}

// Text, HTML or XML content, which can be shown; other media types stand for base64 data.
bool IsTextType(std::string_view type) {
  return type.empty() || ContainsText(type, "text") || ContainsText(type, "html") || ContainsText(type, "xml");
}

bool IsHtmlType(std::string_view type) { return type == "html" || type == "text/html"; }

// A title's contents as the normalised text carries them, as HTML for the page: escaped HTML of a type html
// title decoded once, markup the feed wrote unescaped kept as the HTML it is (so that sanitising it drops
// scripts and keeps the text), an Atom text title as the text it is, any other text with its stray "&"
// escaped.
std::string TitleText(const std::optional<TagElement>& title, FeedKind kind) {
  if (!title) return {};
  const std::string type = TypeAttribute(title->attributes);
  if (IsHtmlType(type)) return HtmlTitleXml(HtmlOfXmlText(title->contents));
  if (HoldsRawMarkup(title->contents)) return CDataSection(title->contents);
  // An Atom title is plain text unless it says otherwise; RSS titles are read as the HTML they mostly are.
  if (kind == FeedKind::Atom && (type.empty() || type == "text" || type == "text/plain"))
    return TextTitleXml(title->contents);
  return FixReferences(title->contents);
}

bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Whether an element's contents hold more than blanks and the delimiters of CDATA sections.
bool HoldsText(std::string_view contents) {
  while (true) {
    contents = platform::Trim(contents);
    if (contents.starts_with(kCDataOpen))
      contents.remove_prefix(kCDataOpen.size());
    else if (contents.starts_with(kCDataClose))
      contents.remove_prefix(kCDataClose.size());
    else
      return !contents.empty();
  }
}

// An element that may describe an item; textOnly: only when it says it holds text, HTML or XML, for an
// element that may carry other data (base64) instead.
struct DescriptionSource {
  std::string_view name;
  bool textOnly;
};
// The elements an item's text is taken from, in the order they are tried: publishers that write the whole
// post, a video's or an episode's notes often leave the description out or empty.
constexpr DescriptionSource kRSSDescriptionSources[] = {
    {"description", false}, {"content:encoded", false}, {"media:description", false}, {"itunes:summary", false}};
constexpr DescriptionSource kAtomDescriptionSources[] = {
    {"content", false}, {"summary", true}, {"media:description", false}, {"itunes:summary", false}};

// The element an item's text comes from: the first source that holds text; when none does, the first
// one present, so that an empty description stays what it was.
template <std::size_t N>
std::optional<TagElement> DescriptionElement(std::string_view section, const DescriptionSource (&sources)[N]) {
  std::optional<TagElement> firstPresent;
  for (const DescriptionSource& source : sources) {
    std::optional<TagElement> element = FindElement(section, source.name);
    if (!element) continue;
    if (source.textOnly &&
        (!IsTextType(TypeAttribute(element->attributes)) || AttributeValue(element->attributes, "mode") == "base64"))
      continue;
    if (HoldsText(element->contents)) return element;
    if (!firstPresent) firstPresent = element;
  }
  return firstPresent;
}

// Text with the contents of its first tag element replaced by what replace makes of them.
template <typename Replace>
std::string ReplaceElementText(std::string_view text, std::string_view tag, Replace replace) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::string(text);
  const std::size_t contents = start + open.size();
  const std::size_t end = text.find(close, contents);
  if (end == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, contents)) + replace(text.substr(contents, end - contents)) +
         std::string(text.substr(end));
}

// The contents of the channel's image: of the first image element, or of the one whose rdf:about names the
// resource of an RSS 1.0 channel's reference (<image rdf:resource="..."/>). None when there is no such image,
// it holds nothing or its contents reach past the channel.
std::optional<std::string_view> ChannelImage(std::string_view text) {
  const std::optional<TagElement> first = FindElement(text, "image");
  if (!first) return std::nullopt;
  std::string_view contents = first->contents;
  const std::string_view resource = AttributeValue(first->attributes, "rdf:resource");
  if (!resource.empty() && IsBlankText(contents)) {
    for (std::optional<TagElement> image = FindElement(text, "image", first->end); image;
         image = FindElement(text, "image", image->end)) {
      if (AttributeValue(image->attributes, "rdf:about") == resource) {
        contents = image->contents;
        break;
      }
    }
  }
  if (IsBlankText(contents) || ContainsText(contents, "</channel")) return std::nullopt;
  return contents;
}

// The entry of one item's children, sized to fit: a big feed holds many of them at once.
std::string ItemEntry(std::string_view children) {
  static constexpr std::string_view kOpen = "<item>";
  static constexpr std::string_view kClose = "</item>";
  std::string entry;
  entry.reserve(kOpen.size() + children.size() + kClose.size());
  return entry.append(kOpen).append(children).append(kClose);
}

}  // namespace

std::string NormalisedFeed::text() const {
  std::string joined;
  std::size_t size = 0;
  for (const std::string& entry : entries) size += entry.size() + 2;
  joined.reserve(size);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += entries[i];
  }
  return joined;
}

NormalisedFeed FeedNormaliser::NormaliseFeedText(std::string_view body, EntriesTrim trim) {
  NormalisedFeed feed;
  trim_ = std::move(trim);
  trimAt_ = kFirstTrimEntries;
  const RootElement root = FindRootElement(body);
  feed.kind = KindOfFeed(body, root.name);
  const bool rss = feed.kind == FeedKind::RSS;

  // The opening entries, the DTD second (NormalisedFeed::kOpeningEntries, kDtdEntry).
  std::vector<std::string>& out = feed.entries;
  out.push_back(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  out.push_back(DTDList());
  out.push_back(R"(<?xml-stylesheet type="text/xsl" href="headlines.xsl"?>)");
  out.push_back(R"(<rss version="2.0">)");
  out.push_back("<channel>");
  const std::string title = "<title>" + TitleText(FindElement(body, "title"), feed.kind) + "</title>";
  out.push_back(title);

  channelBuildDate_.clear();
  foundDate_ = dates_.GetLocalTimeNUTC();
  feedBase_ = ElementBase(ElementBase(settings_.feedAddress, root.attributes),
                          rss ? OpenTagAttributes(body, "<channel") : std::string_view());
  CaptureItems("<channel", "</channel>", body, out);
  // A feed without an image of its own, or whose image cannot be found, shows its title and the reader's icon.
  const std::size_t imageAt = out.size();
  CaptureItems("<image", "</image>", body, out);
  if (out.size() == imageAt) {
    out.insert(out.end(), {"<image>", title, "<url>WendrelIcon.gif</url>", "<link>#</link>", "</image>"});
  }
  if (rss) {
    out.push_back("<skipDays>" + FixReferences(FirstTagContents("<skipDays>", "</skipDays>", body)) + "</skipDays>");
    out.push_back("<skipHours>" + FixReferences(FirstTagContents("<skipHours>", "</skipHours>", body)) +
                  "</skipHours>");
  }
  feed.itemsBegin = out.size();
  if (rss)
    CaptureItems("<item", "</item>", body, out);
  else
    CaptureItems("<entry", "</entry>", body, out);
  out.push_back("</channel>");
  out.push_back("</rss>");
  channelBuildDate_.clear();
  foundDate_.clear();
  feedBase_ = settings_.feedAddress;
  trim_ = nullptr;
  return feed;
}

bool FeedNormaliser::CaptureItems(std::string_view openTag, std::string_view closeTag, std::string_view text,
                                  std::vector<std::string>& entries) {
  const bool found = !openTag.empty() && FindOpenTag(text, openTag) != std::string_view::npos;
  if (!found || closeTag.empty()) return found;
  if (openTag == "<image") {
    // Only the channel's first image counts.
    if (const std::optional<std::string_view> image = ChannelImage(text))
      entries.push_back("<image>" + ImageEntry(*image) + "</image>");
    return found;
  }

  std::string_view rest = text;
  for (std::size_t open = FindOpenTag(rest, openTag); open != std::string_view::npos;
       open = FindOpenTag(rest, openTag)) {
    const std::string_view behindLess = rest.substr(open + 1);
    const std::size_t close = behindLess.find(closeTag);
    // A section that is never closed (a body cut off in transfer) adds nothing.
    if (close == std::string_view::npos) break;
    const std::size_t greater = behindLess.find('>');
    const std::string_view section = greater < close ? behindLess.substr(greater, close - greater) : std::string_view();
    const std::size_t nameEnd = openTag.size() - 1;
    const std::string_view attributes =
        greater < close ? behindLess.substr(nameEnd, greater - nameEnd) : std::string_view();

    if (openTag == "<channel") {
      channelBuildDate_ = FirstTagContents("<lastBuildDate>", "</lastBuildDate>", section);
      break;
    }
    if (openTag == "<item") {
      const std::string children = GetRSSItems(section, attributes);
      if (!children.empty()) entries.push_back(ItemEntry(children));
    } else if (openTag == "<entry") {
      const std::string children = GetAtomEntries(section, attributes);
      entries.push_back(children.empty() ? "<entry></entry>" : ItemEntry(children));
    } else {
      entries.push_back(std::string(openTag) + std::string(section) + std::string(closeTag));
    }
    if (trim_ && entries.size() >= trimAt_) {
      trim_(entries);
      trimAt_ = std::max(2 * entries.size(), kFirstTrimEntries);
    }
    rest = behindLess.substr(close + closeTag.size());
  }
  return found;
}

std::string FeedNormaliser::GetRSSItems(std::string_view section, std::string_view attributes) const {
  const std::string base = ElementBase(feedBase_, attributes);
  std::string children(1, kChildSeparator);
  AppendChild(children, "title", TitleText(FindElement(section, "title"), FeedKind::RSS));

  const std::optional<TagElement> descriptionElement = DescriptionElement(section, kRSSDescriptionSources);
  std::string description(descriptionElement ? descriptionElement->contents : std::string_view());
  if (description == kEmptyCData) description = CDataSection(kNoDescriptionText);
  // Markup the feed wrote unescaped is kept as the HTML it is. Escaped markup is HTML already: wrapped, it
  // would show its tags as text; the frames it embeds go when it is sanitised.
  if (ContainsText(description, "<") && !ContainsText(description, kCDataOpen)) description = CDataSection(description);
  const std::string link = RSSLink(section, base);
  AppendChild(children, "description", DescriptionBase(base, link, description) + FixReferences(description));
  AppendChild(children, "link", link);

  const std::string dcDate = FirstTagContents("<dc:date>", "</dc:date>", section);
  ReformattedDate date;
  if (!dcDate.empty()) {
    date = dates_.ReformatDCDate(dcDate);
  } else {
    const std::string pubDate = FirstTagContents("<pubDate>", "</pubDate>", section);
    date = dates_.ReformatPubDate(pubDate.empty() ? channelBuildDate_ : pubDate);
  }
  const std::optional<int> ageHours = AppendDates(children, date);

  children += RSSEnclosure(section, base);
  return IsStale(ageHours) ? std::string() : children;
}

std::string FeedNormaliser::GetAtomEntries(std::string_view section, std::string_view attributes) const {
  const std::string base = ElementBase(feedBase_, attributes);
  std::string children(1, kChildSeparator);
  AppendChild(children, "title", TitleText(FindElement(section, "title"), FeedKind::Atom));

  // An entry without content (or whose content lies elsewhere) is described by its summary, a video's
  // entry by its media description.
  const std::optional<TagElement> content = DescriptionElement(section, kAtomDescriptionSources);
  std::string description(content ? content->contents : std::string_view());
  if (description == kEmptyCData) description = CDataSection(kNoDescriptionText);
  // XHTML content is markup of the feed's own document, and so is a frame written unescaped: kept as the
  // HTML they are. Escaped markup is HTML already; the frames it embeds go when it is sanitised.
  if ((content && TypeAttribute(content->attributes) == "xhtml" && HoldsRawMarkup(description)) ||
      (ContainsText(description, "<iframe") && !ContainsText(description, kCDataOpen))) {
    description = CDataSection(description);
  }
  const std::string link = AtomLink(section, base);
  const std::string contentBase = content ? ElementBase(base, content->attributes) : base;
  AppendChild(children, "description", DescriptionBase(contentBase, link, description) + FixReferences(description));
  AppendChild(children, "link", link);

  // Atom 0.3 dates its entries with modified and issued, Atom 1.0 with updated and published.
  static constexpr std::array<std::string_view, 4> kDateTags = {"modified", "issued", "updated", "published"};
  std::string dateText;
  for (std::string_view tag : kDateTags) {
    if (!dateText.empty()) break;
    dateText = FirstTagContents("<" + std::string(tag) + ">", "</" + std::string(tag) + ">", section);
  }
  if (dateText.empty()) dateText = channelBuildDate_;
  const std::optional<int> ageHours = AppendDates(children, dates_.ReformatAtomDate(dateText));

  return IsStale(ageHours) ? std::string() : children;
}

std::string FeedNormaliser::DescriptionBase(std::string_view base, std::string_view link,
                                            std::string_view description) const {
  // The sanitiser resolves relative addresses against the item's link; an item without one, or whose
  // description stands under an xml:base of the feed, gets its base named as a base element that the
  // sanitiser follows and drops.
  if (IsWebAddress(UrlFromXmlText(link)) && base == settings_.feedAddress) return {};
  const bool addresses = ContainsText(description, "href") || ContainsText(description, "src") ||
                         ContainsText(description, "HREF") || ContainsText(description, "SRC");
  if (base.empty() || !addresses) return {};
  return "&lt;base href=&quot;" +
         platform::EscapeMarkup(platform::EscapeMarkup(base, platform::kAllMarkup), platform::kAllMarkup) +
         "&quot;&gt;";
}

std::optional<int> FeedNormaliser::AppendDates(std::string& children, const ReformattedDate& date) const {
  const ItemDate item = dates_.ItemDateAndAge(date);
  AppendChild(children, "pubDate", item.pubDate);
  AppendChild(children, "age", item.ageHours ? CDataSection(AgeLabel(*item.ageHours)) : std::string());
  AppendChild(children, "foundDate", foundDate_.empty() ? dates_.GetLocalTimeNUTC() : foundDate_);
  return item.ageHours;
}

bool FeedNormaliser::IsStale(std::optional<int> ageHours) const {
  return settings_.staleLimitHours > 0 && ageHours && *ageHours > settings_.staleLimitHours;
}

std::string FeedNormaliser::RSSLink(std::string_view section, std::string_view base) const {
  // The first link element with an address, resolved against its own xml:base; else the guid.
  for (std::optional<TagElement> link = FindElement(section, "link"); link;
       link = FindElement(section, "link", link->end)) {
    if (!IsBlankText(UrlFromXmlText(link->contents)))
      return StoredLink(ElementBase(base, link->attributes), link->contents);
  }
  // A guid that says it is no permalink is a link only when it is a whole web address.
  const std::optional<TagElement> guid = FindElement(section, "guid");
  if (!guid || IsBlankText(UrlFromXmlText(guid->contents))) return "#";
  const bool permaLink = AttributeValue(guid->attributes, "isPermaLink") != "false";
  if (!permaLink && !IsWebAddress(platform::Trim(UrlFromXmlText(guid->contents)))) return "#";
  return StoredLink(base, guid->contents);
}

std::string FeedNormaliser::AtomLink(std::string_view section, std::string_view base) const {
  // The entry's page is its alternate link (a link without rel is one); hosts often list the comments'
  // and the editing links first. Without an alternate link the first link counts.
  std::optional<TagElement> chosen;
  for (std::optional<TagElement> link = FindElement(section, "link"); link;
       link = FindElement(section, "link", link->end)) {
    if (!chosen) chosen = link;
    const std::string rel = platform::LowerCase(AttributeValue(link->attributes, "rel"));
    if (rel.empty() || rel == "alternate") {
      chosen = link;
      break;
    }
  }
  if (!chosen) return {};
  return StoredLink(ElementBase(base, chosen->attributes), AttributeValue(chosen->attributes, "href"));
}

std::string FeedNormaliser::RSSEnclosure(std::string_view section, std::string_view base) const {
  std::string attributes = FirstTagContents("<enclosure", "/>", section);
  if (attributes.empty()) attributes = FirstTagContents("<enclosure", "></enclosure>", section);
  if (attributes.empty()) return {};
  attributes = ConvertAmp(attributes);
  const std::optional<AttributeSpan> url = FindAttribute(platform::LowerCase(attributes), "url");
  if (!url) return {};
  // An enclosure that is no web address cannot be fetched nor linked to.
  const std::string_view rawUrl = std::string_view(attributes).substr(url->begin, url->length);
  const std::string address = WebAddress(base, UrlFromXmlText(rawUrl));
  if (address.empty()) return {};
  const std::string lowered = platform::LowerCase(address);
  const std::string_view extension = UrlFileExtension(lowered);
  const auto& accepted = settings_.podTypes;
  if (extension.empty() || std::find(accepted.begin(), accepted.end(), extension) == accepted.end()) return {};
  attributes.replace(url->begin, url->length, platform::EscapeMarkup(address, platform::kAllMarkup));
  return "<enclosure" + attributes + "/>" + kChildSeparator;
}

std::string FeedNormaliser::ImageEntry(std::string_view section) const {
  const auto link = [this](std::string_view raw) { return StoredLink(feedBase_, raw); };
  const auto title = [](std::string_view raw) { return HoldsRawMarkup(raw) ? CDataSection(raw) : std::string(raw); };
  return ReplaceElementText(ReplaceElementText(ReplaceElementText(FixReferences(section), "url", link), "link", link),
                            "title", title);
}

}  // namespace wendrel::app
