// Transforms one fixed document with arbitrary style sheets: any text must end in a result or a clear
// error (one with a message), never a crash or a hang (template recursion is bounded by the processor).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/support/style_sheet_run.h"
#include "xslt/filter_xml.h"

namespace {

constexpr char kSource[] =
    "<?xml version='1.0'?><?xml-stylesheet href='#s'?><doc a='1'><item n='2'>b<x/></item><item n='1'>a</item>"
    "<!--c--><?p d?><list><day>Mo</day><day>Tu</day></list></doc>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  xslt::TXpFilterXML filter;
  fuzz::StyleSheetRun run({kSource, sizeof kSource - 1}, filter);
  if (const std::optional<std::string> error = run.SetStyle(data, size)) {
    if (error->empty()) std::abort();  // every error says what went wrong
    return 0;                          // a style sheet that does not parse raises; nothing to transform
  }
  if (run.processor.ApplyStyle()) {
    filter.GetResultText();
  } else if (run.processor.Errors().empty() || run.processor.Errors().front().empty()) {
    std::abort();  // a failed transformation says why
  }
  return 0;
}
