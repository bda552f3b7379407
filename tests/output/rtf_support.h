#pragma once

#include <string>

#include "output/filter_rtf.h"
#include "output/register.h"
#include "tests/output/html_support.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_processor.h"

namespace wendrel::output::test {

// A source document and a processor with an RTF filter bound, as the reader drives them.
struct RtfTransformation {
  xml::TXpObjModel Source;
  xslt::TXpXSLProcessor Processor;
  TXpFilterRTF Filter;

  RtfTransformation() {
    XpRegisterOutput();
    Source.NormalizeData = false;
    Processor.XmlObjModel = &Source;
    Processor.SetFilter(&Filter);
    LoadSource("<doc/>");
  }
  void LoadSource(const std::string& xml) {
    const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(xml);
    Source.LoadMemory(text.data(), text.size() * sizeof(char16_t));
  }
  // The RTF document the style sheet gives, or "ERROR: " and the first error.
  std::string Run(const std::string& style) {
    Processor.SetStyleText(xml::XpFromUtf8(style));
    if (!Processor.ApplyStyle()) return "ERROR: " + xml::XpToUtf8(Processor.Errors().front());
    return xml::XpToUtf8(Filter.GetRTFText());
  }
};

}  // namespace wendrel::output::test
