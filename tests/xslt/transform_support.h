#pragma once

#include <string>
#include <vector>

#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace wendrel::xslt::test {

// A source document, a processor and an XML filter bound to it, as the reader drives them.
struct Transformation {
  xml::TXpObjModel Source;
  TXpXSLProcessor Processor;
  TXpFilterXML Filter;

  Transformation() {
    Source.NormalizeData = false;
    Processor.XmlObjModel = &Source;
    Processor.SetFilter(&Filter);
    Filter.OmitXMLDeclaration = true;
    Filter.SetFormattedOutput(false);
  }
  void LoadSource(const std::string& xml) {
    const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(xml);
    Source.LoadMemory(text.data(), text.size() * sizeof(char16_t));
  }
  // The result text, or "ERROR: " and the first error.
  std::string Run(const std::string& style) {
    Processor.SetStyleText(xml::XpFromUtf8(style));
    return Apply();
  }
  std::string Apply() {
    if (!Processor.ApplyStyle()) return "ERROR: " + xml::XpToUtf8(Processor.Errors().front());
    return xml::XpToUtf8(Filter.GetResultText());
  }
  // The text of the result alone (the XML filter puts text without an element into a "root" element).
  std::string RunText(const std::string& style) {
    const std::string markup = Run(style);
    return markup.rfind("ERROR: ", 0) == 0 ? markup : xml::XpToUtf8(Filter.GetText());
  }
};

// A style sheet: the XSLT namespace and version around body.
inline std::string Sheet(const std::string& body) {
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + body + "</xsl:stylesheet>";
}

}  // namespace wendrel::xslt::test
