#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xml/obj_model.h"
#include "xslt/filter_xml.h"

namespace wendrel::app {

// The reader's three built-in style sheets, one line per entry: the normalising sheet run over every
// normalised feed before it is stored, the headline sheet saved as headlines.xsl for the browser, and the
// OPML sheet run over the feed list to export it. Each is built once, on first use, and never changes
// afterwards, so that several threads may read them at once.
const std::vector<std::string>& NormaliseSheet();
const std::vector<std::string>& HeadlineSheet();
const std::vector<std::string>& OpmlSheet();

// The file the headline sheet is saved as beside the pages it shows, and the images those pages show, which
// stand beside them too.
inline constexpr std::string_view kHeadlineSheetFileName = "headlines.xsl";
inline constexpr std::string_view kHeadlinePageImages[] = {"WendrelIcon.gif", "WendrelLogo.gif", "pod.gif"};

// A sheet's text: its lines joined by CR LF.
std::string StyleSheetText(const std::vector<std::string>& sheet);

// Transforms source with a sheet as the reader always does: the processor collects errors instead of
// raising, and the result goes to an XML filter. The result's markup without an XML declaration; the
// processor's first error raises as std::runtime_error.
std::u16string TransformWithSheet(xml::TXpObjModel& source, const std::vector<std::string>& sheet);

// A parsed normalised feed through the normalising sheet, the result left as a tree in the filter
// (ResultDocument): the article document the store takes when it writes a feed's articles. The feed's document
// is emptied on the way.
void NormaliseBySheetInto(xml::TXpObjModel& normalisedFeed, xslt::TXpFilterXML& result);

}  // namespace wendrel::app
