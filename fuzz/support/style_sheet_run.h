// What the style sheet fuzzers share: a fixed source document, a processor over it that writes into the
// fuzzer's filter, and the fuzz bytes as its style sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xml/obj_model.h"
#include "xslt/filter_base.h"
#include "xslt/xsl_processor.h"

namespace wendrel::fuzz {

struct StyleSheetRun {
  // Loads sourceText (no normalising, no external entities) and points the processor at it and at filter.
  StyleSheetRun(std::string_view sourceText, xslt::TXpFilterBase& filter);
  StyleSheetRun(const StyleSheetRun&) = delete;
  StyleSheetRun& operator=(const StyleSheetRun&) = delete;

  // Sets the style sheet from the fuzz bytes, each byte one UTF-16 unit; the error's message when the
  // style sheet does not parse.
  std::optional<std::string> SetStyle(const std::uint8_t* data, std::size_t size);

  xml::TXpObjModel source;
  xslt::TXpXSLProcessor processor;
};

}  // namespace wendrel::fuzz
