#pragma once

#include <string>

#include "output/filter_html.h"
#include "tests/output/transformation_support.h"
#include "xml/utf8_text.h"

namespace wendrel::output::test {

inline constexpr char kFoNamespace[] = "xmlns:fo='http://www.w3.org/1999/XSL/Format'";

// The HTML filter's transformation, its page written without line breaks.
struct HtmlTransformation : FilterTransformation<TXpFilterHTML> {
  HtmlTransformation() { Filter.FormattedOutput = false; }
  // The page the filter the processor ended with writes, or "ERROR: " and the first error.
  std::string Run(const std::string& style) {
    if (!Apply(style)) return Error;
    auto* filter = dynamic_cast<TXpFilterHTML*>(Processor.Filter());
    if (!filter) return "NOT HTML";
    try {
      return xml::XpToUtf8(filter->HTMLText());
    } catch (const std::exception& error) {
      return std::string("ERROR: ") + error.what();
    }
  }
};

// A style sheet whose root template writes body.
inline std::string RootTemplate(const std::string& body, const std::string& topLevel = "") {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' ") + kFoNamespace +
         " exclude-result-prefixes='fo'>" + topLevel + "<xsl:template match='/'>" + body +
         "</xsl:template></xsl:stylesheet>";
}

// An XSL-FO page whose body flow holds content; regions and title as given.
inline std::string FoPage(const std::string& content, const std::string& regions = "<fo:region-body/>",
                          const std::string& before = "") {
  return "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='m'>" + regions +
         "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='m'>" + before +
         "<fo:flow flow-name='xsl-region-body'>" + content + "</fo:flow></fo:page-sequence></fo:root>";
}

}  // namespace wendrel::output::test
