#pragma once

#include <string>

#include "output/filter_html.h"
#include "output/register.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_processor.h"

namespace wendrel::output::test {

inline constexpr char kFoNamespace[] = "xmlns:fo='http://www.w3.org/1999/XSL/Format'";

// A source document and a processor with an HTML filter bound, as the reader drives them.
struct HtmlTransformation {
  xml::TXpObjModel Source;
  xslt::TXpXSLProcessor Processor;
  TXpFilterHTML Filter;

  HtmlTransformation() {
    XpRegisterOutput();
    Source.NormalizeData = false;
    Processor.XmlObjModel = &Source;
    Processor.SetFilter(&Filter);
    Filter.FormattedOutput = false;
    LoadSource("<doc/>");
  }
  void LoadSource(const std::string& xml) {
    const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(xml);
    Source.LoadMemory(text.data(), text.size() * sizeof(char16_t));
  }
  // Runs a style sheet; false with the first error in Error.
  bool Apply(const std::string& style) {
    Processor.SetStyleText(xml::XpFromUtf8(style));
    if (Processor.ApplyStyle()) return true;
    Error = "ERROR: " + xml::XpToUtf8(Processor.Errors().front());
    return false;
  }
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
  std::string Error;
};

// A style sheet whose root template writes body.
inline std::string RootTemplate(const std::string& body, const std::string& topLevel = "") {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' ") +
         kFoNamespace + " exclude-result-prefixes='fo'>" + topLevel + "<xsl:template match='/'>" + body + "</xsl:template></xsl:stylesheet>";
}

// An XSL-FO page whose body flow holds content; regions and title as given.
inline std::string FoPage(const std::string& content, const std::string& regions = "<fo:region-body/>",
                          const std::string& before = "") {
  return "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='m'>" + regions +
         "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='m'>" + before +
         "<fo:flow flow-name='xsl-region-body'>" + content + "</fo:flow></fo:page-sequence></fo:root>";
}

}  // namespace wendrel::output::test
