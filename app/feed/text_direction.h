#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Feed text beside the reader's own. A feed may write Unicode direction controls into its text: an
// override left open ("safe", RIGHT-TO-LEFT OVERRIDE, "gpj.exe" reads "safeexe.jpg") turns around
// everything after it on the line, the reader's own words included.

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, UTF-8.
inline constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";
inline constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";

// Feed text as one isolated run, for a text that joins it with the reader's own (a caption, a tip): it
// takes its direction from its own first strong letter, and nothing in it reorders what stands around it.
std::string IsolatedText(std::string_view text);

// How a text writes its characters: as they are, or as HTML, where a numeric character reference
// ("&#x202E;", "&#8238") stands for its character too.
enum class TextForm { Plain, Html };

// The text without its unpaired direction controls: an embedding or override (U+202A, U+202B, U+202D,
// U+202E) that no POP DIRECTIONAL FORMATTING (U+202C) closes, an isolate (U+2066 to U+2068) that no POP
// DIRECTIONAL ISOLATE (U+2069) closes, and a pop that closes nothing. They pair as the bidirectional
// algorithm pairs them: a pop of an isolate also ends the embeddings still open inside it (which are
// dropped), and a pop of an embedding does not reach past an open isolate. Paired controls stay, so the
// text reads in its own order and what it encloses reads as its author meant.
std::string WithoutUnpairedDirectionControls(std::string_view text, TextForm form = TextForm::Plain);

}  // namespace wendrel::app
