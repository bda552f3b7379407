#pragma once

#include <string>

#include "output/filter_rtf_detail.h"
#include "tests/output/html_support.h"
#include "tests/output/transformation_support.h"
#include "xml/utf8_text.h"

namespace wendrel::output::test {

// The RTF filter's transformation.
struct RtfTransformation : FilterTransformation<TXpFilterRTF> {
  // The RTF document the style sheet gives, or "ERROR: " and the first error.
  std::string Run(const std::string& style) { return Apply(style) ? xml::XpToUtf8(Filter.GetRTFText()) : Error; }
};

}  // namespace wendrel::output::test
