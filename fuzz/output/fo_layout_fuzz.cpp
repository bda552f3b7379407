// Lays arbitrary XSL-FO documents out into pages and paints every page: the layout must end, in a few
// pages or a clear failure, never a crash or an endless pass (libFuzzer's -timeout finds hangs).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "output/filter_print.h"
#include "output/printer_info.h"
#include "output/register.h"
#include "xml/utf8_text.h"

namespace {

// Half of the inputs are the content of a page's flow, so that the fuzzer need not find the skeleton.
constexpr char kBefore[] =
    "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
    "<fo:simple-page-master master-name='m' page-width='100mm' page-height='80mm' margin-top='5mm' "
    "margin-bottom='5mm' margin-left='5mm' margin-right='5mm'><fo:region-body/><fo:region-before "
    "extent='10mm'/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='m'>"
    "<fo:static-content flow-name='xsl-region-before'><fo:block>p <fo:page-number/></fo:block>"
    "</fo:static-content><fo:flow flow-name='xsl-region-body'>";
constexpr char kAfter[] = "</fo:flow></fo:page-sequence></fo:root>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  output::XpRegisterOutput();
  std::string document(reinterpret_cast<const char*>(data), size);
  if (size % 2 == 0) document = kBefore + document + kAfter;
  const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(document);
  output::TXpFilterPrint filter;
  // A small page keeps the painting quick; no scheduler is asked.
  filter.ReadPaper = [] { return output::PaperOf("iso_a7_74x105mm", 0, 0, ""); };
  try {
    filter.RenderMemory(text.data(), text.size() * sizeof(char16_t));
  } catch (const std::exception&) {
    return 0;  // an fo:root that fails validation raises
  }
  for (int page = 1; page <= filter.PageCount(); ++page) filter.RenderPage(page);
  return 0;
}
