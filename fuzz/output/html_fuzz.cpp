// Transforms one fixed document with arbitrary style sheets into the HTML filter and writes the page in every
// mode: formatting objects, the html method and its writer must end in a page or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "output/filter_html.h"
#include "output/register.h"
#include "xml/obj_model.h"
#include "xslt/xsl_processor.h"

namespace {

constexpr char kSource[] =
    "<?xml version='1.0'?><doc a='1'><item n='2' href='x\xC3\xA9'>b<x/></item><item n='1'>a &lt; b</item>"
    "<!--c--><?p d?><list><day>Mo</day><day>Tu</day></list></doc>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  output::XpRegisterOutput();
  xml::TXpObjModel source;
  source.NormalizeData = false;
  source.SetLoadExternalEntities(false);
  source.LoadMemory(kSource, sizeof kSource - 1);
  output::TXpFilterHTML filter;
  filter.CSS = size % 2 == 0;
  xslt::TXpXSLProcessor processor;
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
  processor.OverrideFilter = true;
  std::u16string style;
  for (std::size_t i = 0; i < size; ++i) style.push_back(static_cast<char16_t>(data[i]));
  try {
    processor.SetStyleText(style);
  } catch (const std::exception&) {
    return 0;  // a style sheet that does not parse raises; nothing to transform
  }
  if (!processor.ApplyStyle()) return 0;
  auto* html = dynamic_cast<output::TXpFilterHTML*>(processor.Filter());
  if (!html) return 0;
  for (const output::TXpHTMLOutputMode mode : {output::xphomFragment, output::xphomBodyOnly, output::xphomFull}) {
    html->OutputMode = mode;
    try {
      html->HTMLText();
    } catch (const std::exception&) {
      // a character the encoding cannot carry in a script, a malformed length: a clear error
    }
  }
  return 0;
}
