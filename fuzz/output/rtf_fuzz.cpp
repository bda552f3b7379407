// Feeds arbitrary bytes to the RTF filter twice: as an XSL-FO document it renders directly, and as a style
// sheet over a fixed source. Whatever comes in, the written document must be 7-bit with balanced groups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/support/style_sheet_run.h"
#include "output/filter_rtf_detail.h"
#include "output/register.h"

namespace {

constexpr char kSource[] =
    "<?xml version='1.0'?><doc><title><![CDATA[{\\page} \xC3\xA9]]></title><item n='2'>b\\<x/></item>"
    "<item n='1'>a &lt; b}</item></doc>";

// Aborts, so the fuzzer reports it, when the document is not 7-bit or its groups do not balance.
void CheckDocument(const std::u16string& rtf) {
  long depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char16_t unit = rtf[i];
    if (unit > 0x7F) std::abort();
    if (unit == u'\\') {
      ++i;  // an escaped brace or backslash does not count
    } else if (unit == u'{') {
      ++depth;
    } else if (unit == u'}' && --depth < 0) {
      std::abort();
    }
  }
  if (depth != 0) std::abort();
}

void WriteAndCheck(wendrel::output::TXpFilterRTF& filter) {
  try {
    CheckDocument(filter.GetRTFText());
  } catch (const std::exception&) {
    // a malformed length in a property: a clear error
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  output::XpRegisterOutput();
  {
    output::TXpFilterRTF filter;
    try {
      filter.RenderMemory(data, size);
      WriteAndCheck(filter);
    } catch (const std::exception&) {
      // a document whose fo:root fails validation raises
    }
  }
  output::TXpFilterRTF filter;
  fuzz::StyleSheetRun run({kSource, sizeof kSource - 1}, filter);
  run.processor.OverrideFilter = true;
  if (run.SetStyle(data, size)) return 0;  // a style sheet that does not parse raises; nothing to transform
  if (run.processor.ApplyStyle()) WriteAndCheck(filter);
  return 0;
}
