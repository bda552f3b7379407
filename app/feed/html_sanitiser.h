#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Feed HTML made safe for the reader's own pages. Titles and descriptions are written by whoever runs
// a feed; the headline page shows them as HTML. They are parsed the way browsers parse HTML, and only
// an allow-list of text, list, table, image and link markup is written back out.

// The fragment with every element and attribute outside the allow-list dropped: the text of a dropped
// element stays where it is text, while scripts, styles, frames, embedded objects, forms' controls and
// foreign (SVG, MathML) content go with everything inside them. href and src keep only http, https and
// mailto addresses, relative ones resolved against base (dropped when base is empty); a style attribute
// stays only when it can neither load nor run anything. Comments go. Sanitising the result again gives
// the result unchanged.
std::string SanitiseHtml(std::string_view html, std::string_view base = {});

// A title's HTML as it reads in a title: markup is only a start or end tag of an element HTML knows, closed by a
// ">", or a comment; every other "<" that would open markup ("x<y", "vector<bool>", "1<p<2") is text, written
// as "&lt;".
std::string TitleHtml(std::string_view title);

// A title as plain text for a page that inserts it as HTML: a title whose HTML (TitleHtml) holds markup is
// replaced by its text (HtmlText), in which a "<" that would open markup and an "&" that would begin a
// reference are escaped, so that nothing in it is rendered as an element and the text shows as it reads; a
// title without markup is returned as its HTML.
std::string PlainTitle(std::string_view title);

// The text a fragment shows, as plain text for places that never read it as HTML: references decoded,
// tags left out, and the content of scripts, styles and the other elements that go whole left out too.
std::string HtmlText(std::string_view html);

// The text a fragment shows as one line of plain text, as HtmlText finds it, with a blank where a block, a
// table cell or a line break starts or ends, and every run of white space (no-break spaces too) one blank,
// none at either end.
std::string HtmlTextLine(std::string_view html);

// Plain text written as a title for a page that inserts titles as HTML, so that the page reads it back as the
// same text: only a "<" that would open markup and an "&" that would begin a reference ("&lt;", "&#169",
// "&copy") are escaped.
std::string TitleOfText(std::string_view text);

// True when html, parsed as browsers parse it, holds nothing outside the allow-list.
bool HoldsOnlyAllowedMarkup(std::string_view html);

}  // namespace wendrel::app
