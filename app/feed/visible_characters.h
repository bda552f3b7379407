#pragma once

#include <cstddef>
#include <string_view>

namespace wendrel::app {

// UTF-8 text as a reader sees it on the screen.

// What a reader sees as one character is a cluster: a letter with its accents, an emoji with its variation
// selector, its skin tone and the emoji joined to it, a flag's pair of regional indicators. A text cut between two
// clusters never leaves half of one behind. The rules are a cautious reading of Unicode's grapheme clusters: they
// may keep together a few characters that Unicode parts, never part what it keeps together.

// The longest cluster followed back: a pile of more marks than this on one letter is parted anyway.
inline constexpr std::size_t kLongestCluster = 32;

// Where the cluster that holds the character starting at byte pos begins: pos when a cluster begins there (or pos
// is the text's end), else an earlier character's first byte, at most kLongestCluster characters back.
std::size_t ClusterStart(std::string_view text, std::size_t pos);

// Whether the text shows nothing at all: it holds only white space, no-break, zero-width and other spaces, soft
// hyphens, word joiners, invisible operators and direction marks and controls (or nothing).
bool ShowsNothing(std::string_view text);

}  // namespace wendrel::app
