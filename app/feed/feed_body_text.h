#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// A received feed body made ready for the normaliser's text steps.

// The body with the white space inside the HTML pre elements of its descriptions (in CDATA sections,
// escaped, or written as the feed's own XHTML markup) written as HTML references, so that the collapsing of
// blanks before normalising and of white space in stored texts leaves code blocks as written. Runs before
// TrimDoubleSpace; a body without pre elements comes back as it is.
std::string KeepPreformattedSpace(std::string_view body);

// A decoded body (DecodeFeedBody) as the normaliser's text steps take it: the white space of pre elements kept
// (KeepPreformattedSpace), runs of blanks trimmed (TrimDoubleSpace).
std::string FeedTextOfBody(std::string_view text);

}  // namespace wendrel::app
