#pragma once

#include <string>

#include "output/register.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_processor.h"

namespace wendrel::output::test {

// A source document and a processor with a filter of type FilterType bound, as the reader drives them.
template <typename FilterType>
struct FilterTransformation {
  xml::TXpObjModel Source;
  xslt::TXpXSLProcessor Processor;
  FilterType Filter;

  FilterTransformation() {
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
  // Runs a style sheet; false with "ERROR: " and the first error in Error.
  bool Apply(const std::string& style) {
    Processor.SetStyleText(xml::XpFromUtf8(style));
    if (Processor.ApplyStyle()) return true;
    Error = "ERROR: " + xml::XpToUtf8(Processor.Errors().front());
    return false;
  }
  std::string Error;
};

}  // namespace wendrel::output::test
