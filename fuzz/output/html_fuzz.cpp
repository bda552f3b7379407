// Transforms one fixed document with arbitrary style sheets into the HTML filter and writes the page in every
// mode: formatting objects, the html method and its writer must end in a page or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "fuzz/support/style_sheet_run.h"
#include "output/filter_html.h"
#include "output/register.h"

namespace {

constexpr char kSource[] =
    "<?xml version='1.0'?><doc a='1'><item n='2' href='x\xC3\xA9'>b<x/></item><item n='1'>a &lt; b</item>"
    "<!--c--><?p d?><list><day>Mo</day><day>Tu</day></list></doc>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  output::XpRegisterOutput();
  output::TXpFilterHTML filter;
  filter.CSS = size % 2 == 0;
  fuzz::StyleSheetRun run({kSource, sizeof kSource - 1}, filter);
  run.processor.OverrideFilter = true;
  if (run.SetStyle(data, size)) return 0;  // a style sheet that does not parse raises; nothing to transform
  if (!run.processor.ApplyStyle()) return 0;
  auto* html = dynamic_cast<output::TXpFilterHTML*>(run.processor.Filter());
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
