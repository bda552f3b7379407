#include "app/feed/normalise.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "app/feed/entity_dtd.h"
#include "app/feed/feed_links.h"
#include "app/feed/feed_tags.h"
#include "app/feed/local_file_names.h"
#include "app/feed/show_age.h"
#include "app/feed/text_filters.h"
#include "app/feed/web_address.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kDefaultEncoding = "iso-8859-1";
constexpr std::string_view kEmptyCData = "<![CDATA[]]>";
constexpr std::string_view kNoDescription = "<![CDATA[No Description found.]]>";
constexpr char kChildSeparator = '\r';

// Encoding names are letters, digits and "._-"; anything else would break the header line.
constexpr std::size_t kMaxEncodingName = 40;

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

std::string DeclaredEncoding(std::string_view body) {
  std::string encoding = FirstTagContents(R"(<?xml version="1.0" encoding=")", ">", body);
  encoding = encoding.substr(0, encoding.find('"'));
  const bool wellFormed = !encoding.empty() && encoding.size() <= kMaxEncodingName &&
                          std::all_of(encoding.begin(), encoding.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                   c == '.' || c == '_' || c == '-';
                          });
  return wellFormed ? encoding : std::string(kDefaultEncoding);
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

// The attribute text of the document element: the first open tag that is not a declaration,
// instruction or comment.
std::string_view RootAttributes(std::string_view body) {
  for (std::size_t less = body.find('<'); less != std::string_view::npos; less = body.find('<', less + 1)) {
    if (less + 1 < body.size() && body[less + 1] != '?' && body[less + 1] != '!' && body[less + 1] != '/') {
      const std::string_view rest = body.substr(less + 1);
      const std::size_t nameEnd = rest.find_first_of(" \t\r\n/>");
      if (nameEnd == std::string_view::npos) return {};
      return rest.substr(nameEnd, rest.find('>') - nameEnd);
    }
  }
  return {};
}

bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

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

// The entry of one item's children, sized to fit: a big feed holds many of them at once.
std::string ItemEntry(std::string_view children) {
  static constexpr std::string_view kOpen = "<item>";
  static constexpr std::string_view kClose = "</item>";
  std::string entry;
  entry.reserve(kOpen.size() + children.size() + kClose.size());
  return entry.append(kOpen).append(children).append(kClose);
}

// The entries joined by CR LF. Entries that may be changed are emptied as soon as they are joined.
template <typename Entries>
std::string JoinEntries(Entries& entries) {
  std::string joined;
  std::size_t size = 0;
  for (const std::string& entry : entries) size += entry.size() + 2;
  joined.reserve(size);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += entries[i];
    if constexpr (!std::is_const_v<Entries>) std::string().swap(entries[i]);
  }
  return joined;
}

}  // namespace

std::string NormalisedFeed::text() const& { return JoinEntries(entries); }

std::string NormalisedFeed::text() && {
  std::string joined = JoinEntries(entries);
  std::vector<std::string>().swap(entries);
  return joined;
}

NormalisedFeed FeedNormaliser::NormaliseFeedText(std::string_view body) {
  NormalisedFeed feed;
  feed.encoding = DeclaredEncoding(body);
  feed.kind = ContainsText(body, "</channel>") ? FeedKind::RSS : FeedKind::Atom;
  const bool rss = feed.kind == FeedKind::RSS;

  std::vector<std::string>& out = feed.entries;
  out.push_back(R"(<?xml version="1.0" encoding=")" + feed.encoding + R"("?>)");
  out.push_back(DTDList());
  out.push_back(R"(<?xml-stylesheet type="text/xsl" href="headlines.xsl"?>)");
  out.push_back(R"(<rss version="2.0">)");
  out.push_back("<channel>");
  const std::string title =
      "<title>" + FixReferences(FirstTagContents(rss ? "<title>" : "<title", "</title>", body)) + "</title>";
  out.push_back(title);

  channelBuildDate_.clear();
  foundDate_ = dates_.GetLocalTimeNUTC();
  feedBase_ = ElementBase(ElementBase(settings_.feedAddress, RootAttributes(body)),
                          rss ? OpenTagAttributes(body, "<channel") : std::string_view());
  CaptureItems("<channel", "</channel>", body, out);
  if (!CaptureItems("<image", "</image>", body, out)) {
    out.insert(out.end(), {"<image>", title, "<url>WendrelIcon.gif</url>", "<link>#</link>", "</image>"});
  }
  if (rss) {
    out.push_back("<skipDays>" + FixReferences(FirstTagContents("<skipDays>", "</skipDays>", body)) + "</skipDays>");
    out.push_back("<skipHours>" + FixReferences(FirstTagContents("<skipHours>", "</skipHours>", body)) +
                  "</skipHours>");
    CaptureItems("<item", "</item>", body, out);
  } else {
    CaptureItems("<entry", "</entry>", body, out);
  }
  out.push_back("</channel>");
  out.push_back("</rss>");
  channelBuildDate_.clear();
  foundDate_.clear();
  feedBase_ = settings_.feedAddress;
  return feed;
}

bool FeedNormaliser::CaptureItems(std::string_view openTag, std::string_view closeTag, std::string_view text,
                                  std::vector<std::string>& entries) {
  const bool found = !openTag.empty() && FindOpenTag(text, openTag) != std::string_view::npos;
  if (!found || closeTag.empty()) return found;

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

    if (openTag == "<image") {
      // Only the channel's first image counts; a section reaching past the channel is an image
      // reference, not an image.
      if (!section.empty() && !ContainsText(section, "</channel")) {
        entries.push_back(std::string(openTag) + ImageEntry(section) + std::string(closeTag));
      }
      break;
    }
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
    rest = behindLess.substr(close + closeTag.size());
  }
  return found;
}

std::string FeedNormaliser::GetRSSItems(std::string_view section, std::string_view attributes) const {
  const std::string base = ElementBase(feedBase_, attributes);
  std::string children(1, kChildSeparator);
  AppendChild(children, "title", FixReferences(FirstTagContents("<title>", "</title>", section)));

  std::string description = FirstTagContents("<description>", "</description>", section);
  if (description == kEmptyCData) description = kNoDescription;
  if ((ContainsText(LowerCase(description), "&lt;iframe") || ContainsText(description, "<")) &&
      !ContainsText(description, "<![CDATA[")) {
    description = CDataSection(description);
  }
  AppendChild(children, "description", FixReferences(description));
  AppendChild(children, "link", RSSLink(section, base));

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
  AppendChild(children, "title", FixReferences(FirstTagContents("<title", "</title>", section)));

  const std::string content = FirstTagContents("<content", "</content>", section);
  std::string description(SkipOpenTagRest(content));
  if (description == kEmptyCData) description = kNoDescription;
  if ((ContainsText(description, "<iframe") || ContainsText(description, "&lt;iframe")) &&
      !ContainsText(description, "<![CDATA[")) {
    description = CDataSection(description);
  }
  AppendChild(children, "description", FixReferences(description));

  const std::string link = FirstTagContents("<link", "/>", section);
  AppendChild(children, "link", StoredLink(ElementBase(base, link), AttributeValue(link, "href")));

  // Atom 0.3 dates its entries with modified and issued, Atom 1.0 with updated and published.
  static constexpr std::array<std::string_view, 4> kDateTags = {"modified", "issued", "updated", "published"};
  std::string dateText;
  for (std::string_view tag : kDateTags) {
    if (!dateText.empty()) break;
    dateText = FirstTagContents("<" + std::string(tag) + ">", "</" + std::string(tag) + ">", section);
  }
  if (dateText.empty()) dateText = channelBuildDate_;
  const std::optional<int> ageHours = AppendDates(children, dates_.ReformatDCDate(dateText));

  return IsStale(ageHours) ? std::string() : children;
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
  std::string link = FirstTagContents("<link>", "</link>", section);
  std::string linkBase(base);
  // A link element with attributes (an xml:base of its own) and contents.
  if (IsBlankText(link)) {
    const std::string_view linkAttributes = OpenTagAttributes(section, "<link");
    if (!linkAttributes.empty() && linkAttributes.back() != '/') {
      link = FirstTagContents("<link" + std::string(linkAttributes) + ">", "</link>", section);
      linkBase = ElementBase(base, linkAttributes);
    }
  }
  if (IsBlankText(link)) link = FirstTagContents("<guid>", "</guid>", section);
  if (IsBlankText(UrlFromXmlText(link))) return "#";
  return StoredLink(linkBase, link);
}

std::string FeedNormaliser::RSSEnclosure(std::string_view section, std::string_view base) const {
  std::string attributes = FirstTagContents("<enclosure", "/>", section);
  if (attributes.empty()) attributes = FirstTagContents("<enclosure", "></enclosure>", section);
  if (attributes.empty()) return {};
  attributes = ConvertAmp(attributes);
  const std::optional<AttributeSpan> url = FindAttribute(LowerCase(attributes), "url");
  if (!url) return {};
  // An enclosure that is no web address cannot be fetched nor linked to.
  const std::string_view rawUrl = std::string_view(attributes).substr(url->begin, url->length);
  const std::string address = WebAddress(base, UrlFromXmlText(rawUrl));
  if (address.empty()) return {};
  const std::string lowered = LowerCase(address);
  const std::string_view extension = UrlFileExtension(lowered);
  const auto& accepted = settings_.podTypes;
  if (extension.empty() || std::find(accepted.begin(), accepted.end(), extension) == accepted.end()) return {};
  attributes.replace(url->begin, url->length, EscapeXmlText(address));
  return "<enclosure" + attributes + "/>" + kChildSeparator;
}

std::string FeedNormaliser::ImageEntry(std::string_view section) const {
  const auto link = [this](std::string_view raw) { return StoredLink(feedBase_, raw); };
  return ReplaceElementText(ReplaceElementText(FixReferences(section), "url", link), "link", link);
}

}  // namespace wendrel::app
