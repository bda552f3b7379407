#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Feed titles as XML text for the normalised feed, fit for the page that shows titles as HTML.

// The raw XML of a plain text title (an Atom title of type text) as XML text whose value is that text written
// for the page (TitleOfText): every character shows as written, "<blink>" and "&amp;" included. A stray "&"
// is text; a reference XML does not declare ("&hellip;") stays one for the page to read.
std::string TextTitleXml(std::string_view raw);

// HTML (an Atom title of type html) as XML text whose value is that HTML with its character references
// decoded once: tags stay for the title's sanitising to drop, while references to "<", "&" and the quotes
// stay references, so that a title about "&lt;blink&gt;" keeps it as text.
std::string HtmlTitleXml(std::string_view html);

// The HTML raw XML text stands for: CDATA sections as they are, the references of markup characters
// resolved. Other references stay as written, which HTML reads the same way.
std::string HtmlOfXmlText(std::string_view raw);

}  // namespace wendrel::app
