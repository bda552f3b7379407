#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// Items their publisher left without a title (every post of a microblog server's feed) are given one, so
// that the headline page, the ticker and every list of titles have something to show and to click.

// A made title holds about this many characters of its item's text.
inline constexpr std::size_t kUntitledHeadlineChars = 80;

// The title of an untitled item as the article file stores titles: the start of the text its description
// shows, as one line of plain text cut at a word near kUntitledHeadlineChars characters ("…" marks the cut),
// or its link when the description shows nothing (or only kNoDescriptionText). Empty when it has neither.
std::string UntitledHeadline(std::string_view descriptionHtml, std::string_view link);

// Gives every item of an article document whose title is blank its UntitledHeadline. The publisher's own
// titles stay as they are.
void TitleUntitledItems(xml::TXpDocument& document);

}  // namespace wendrel::app
