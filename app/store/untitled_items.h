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
// shows, as one line of plain text, or its link when the description shows nothing (blanks, no-break or
// zero-width spaces, direction controls) or only kNoDescriptionText; empty when it has neither. Either is cut
// at a word near kUntitledHeadlineChars characters, or between two characters a reader sees apart when no word
// ends near there ("…" marks the cut), and loses the direction controls that pair with nothing, as publishers'
// titles do.
std::string UntitledHeadline(std::string_view descriptionHtml, std::string_view link);

// Gives every item of an article document whose title shows nothing its UntitledHeadline. The publisher's own
// titles stay as they are.
void TitleUntitledItems(xml::TXpDocument& document);

}  // namespace wendrel::app
