#pragma once

#include <string_view>

namespace wendrel::app {

// True when the document's root element is a feed's: rss, RDF or feed, with any prefix. An answer
// without one (an error page, junk) is no feed and must never replace stored articles.
bool HasFeedRoot(std::string_view body);

// True when the body parses as XML (external entities never read).
bool WellFormed(std::string_view body);

}  // namespace wendrel::app
