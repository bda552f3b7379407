// Transforms one fixed document with arbitrary style sheets: any text must end in a result or a clear
// error (one with a message), never a crash or a hang (template recursion is bounded by the processor).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/obj_model.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace {

constexpr char kSource[] =
    "<?xml version='1.0'?><?xml-stylesheet href='#s'?><doc a='1'><item n='2'>b<x/></item><item n='1'>a</item>"
    "<!--c--><?p d?><list><day>Mo</day><day>Tu</day></list></doc>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  xml::TXpObjModel source;
  source.NormalizeData = false;
  source.SetLoadExternalEntities(false);
  source.LoadMemory(kSource, sizeof kSource - 1);
  xslt::TXpFilterXML filter;
  xslt::TXpXSLProcessor processor;
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
  std::u16string style;
  for (std::size_t i = 0; i < size; ++i) style.push_back(static_cast<char16_t>(data[i]));
  try {
    processor.SetStyleText(style);
  } catch (const std::exception& error) {
    if (*error.what() == '\0') std::abort();  // every error says what went wrong
    return 0;  // a style sheet that does not parse raises; nothing to transform
  }
  if (processor.ApplyStyle()) {
    filter.GetResultText();
  } else if (processor.Errors().empty() || processor.Errors().front().empty()) {
    std::abort();  // a failed transformation says why
  }
  return 0;
}
