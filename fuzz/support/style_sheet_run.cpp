/*
 * Wires a processor to a loaded source document and a filter; SetStyle then installs the fuzz
 * bytes as its style sheet.
 */
#include "fuzz/support/style_sheet_run.h"

#include <exception>

namespace wendrel::fuzz {

StyleSheetRun::StyleSheetRun(std::string_view sourceText, xslt::TXpFilterBase& filter) {
  source.NormalizeData = false;
  source.SetLoadExternalEntities(false);
  source.LoadMemory(sourceText.data(), sourceText.size());
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
}

std::optional<std::string> StyleSheetRun::SetStyle(const std::uint8_t* data, std::size_t size) {
  std::u16string style;
  // Each byte becomes one UTF-16 unit, so 0xC3 stays U+00C3 rather than starting a UTF-8 sequence.
  for (std::size_t i = 0; i < size; ++i) style.push_back(static_cast<char16_t>(data[i]));
  try {
    processor.SetStyleText(style);
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace wendrel::fuzz
