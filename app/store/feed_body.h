#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// True when the body parses as XML (external entities never read).
bool WellFormed(std::string_view body);
// Where and why the body does not parse as XML, as the parser words it ("Line: 3 Col: 31 Error: ...");
// empty when it parses.
std::string ParseError(std::string_view body);

enum class FeedBodyVerdict {
  Feed,     // a feed's document, ended
  NoFeed,   // no rss, RDF or feed root: an error page, junk
  Cut,      // a feed's document that stops before its root element ends, where no length told it was all
  Unended,  // the same, where the answer's declared length arrived whole: the feed was sent so, and is no XML
};

inline constexpr std::string_view kNoFeedAnswerText = "The answer is no RSS or Atom feed";
inline constexpr std::string_view kCutFeedText = "The feed stops before its end: it arrived cut short";
inline constexpr std::string_view kUnparsableFeedText = "The feed does not parse";

// The one judgement of a decoded body (DecodeFeedBody) for every road that stores a feed (the poll, the address
// bar, subscribing). A body whose root element is no feed's (rss, RDF or feed, with any prefix) is no feed and
// never replaces stored articles. A body cut short where no length told (the connection closed early) is
// refused whatever it is, RSS or Atom: its items, read as far as they go, would replace the whole feed's. When
// the answer declared the length and all of it arrived (lengthDeclared), such a body is whole but unended.
FeedBodyVerdict JudgeFeedBody(std::string_view body, bool lengthDeclared = false);

// Whether the article document made from a feed body that is no Cut may be stored: one with items
// always, even from a sloppy feed (a stray ampersand, a wrong byte), as far as its items could be read;
// one without items only when the body parses, or its damage would replace stored items with an empty
// channel.
bool MayStoreArticles(bool hasItems, std::string_view body);

}  // namespace wendrel::app
