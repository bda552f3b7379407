#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/ticker_lines.h"

namespace wendrel::xml {
class TXpDocument;
class TXpElement;
class TXpObjModel;
}  // namespace wendrel::xml

namespace wendrel::app {

// The encoding every stored article file declares; its text is plain ASCII under it.
inline constexpr std::string_view StoredEncoding = "iso-8859-1";
inline constexpr std::string_view kHeadlinesStyleSheetLine =
    R"(<?xml-stylesheet type="text/xsl" href="headlines.xsl" ?>)";

// Positions of an item's children in an article file; the merge and the ticker read them by position.
inline constexpr int kItemTitle = 1;
inline constexpr int kItemDescription = 2;
inline constexpr int kItemLink = 3;
inline constexpr int kItemPubDate = 4;
inline constexpr int kItemAge = 5;
inline constexpr int kItemFoundDate = 6;

// The bytes of an article file: the declaration naming StoredEncoding, the headlines style-sheet
// instruction, then the rss element written with formatted output.
std::string ArticleFileText(const xml::TXpElement& rss);

// An article file written a part at a time: its text up to where the items go and from there on, made from
// the rss element of a document that holds the channel (its items are left out). ArticleFileText of a
// document is before + the ArticleItemText of each item + after.
struct ArticleFileFrame {
  std::string before;
  std::string after;
};
ArticleFileFrame ArticleFrame(const xml::TXpElement& rss);
// Appends the text an item has in its article file.
void AppendArticleItemText(const xml::TXpElement& item, std::string& bytes);

// Parses the normalised feed text into feed (no external entities) with the white space that the sheet reads
// (all but the line breaks between the entries of the rss, channel and item elements); false when it does
// not parse or holds no element.
bool LoadNormalisedFeed(xml::TXpObjModel& feed, std::string_view normalisedText);

// The channel element of an article document; nullptr when there is none.
xml::TXpElement* ArticleChannel(const xml::TXpDocument& document);

// The channel title of an article document's markup, runs of blanks trimmed and without the direction controls
// that pair with nothing, as the stored title has it; empty when it does not parse or has none.
std::string ArticleChannelTitle(std::string_view articleDocument);

// The item elements of the document's channel, in file order.
std::vector<xml::TXpElement*> ArticleItems(const xml::TXpDocument& document);

// Appends what the ticker reads of the items, in file order; with only, just those that make ticker lines
// while items holds fewer than MaxTickerArticles, as KeepNewTickerArticles would keep them.
void AppendTickerArticles(const xml::TXpDocument& document, std::vector<TickerArticle>& items,
                          const std::optional<TickerSettings>& only);

}  // namespace wendrel::app
