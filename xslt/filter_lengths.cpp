#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/text_kit.h"
#include "xml/exceptions.h"
#include "xml/utf8_text.h"
#include "xslt/filter_base.h"

namespace wendrel::xslt {
namespace {

constexpr float kPointsPerInch = 72.0f;
constexpr float kPointsPerCm = 28.346456692913385f;  // 72 / 2.54
constexpr float kPointsPerMm = 2.8346456692913384f;  // 72 / 25.4
constexpr float kTwipsPerPoint = 20.0f;
constexpr float kPointsPerPica = 12.0f;
constexpr float kEmPoints = 10.0f;  // lengths in em are read at a 10pt font

struct UnitSuffix {
  std::u16string_view suffix;
  TXpLengthUnit unit;
};

constexpr UnitSuffix kSuffixes[] = {
    {u"pt", luPt}, {u"cm", luCm}, {u"mm", luMm}, {u"px", luPx}, {u"in", luIn},
    {u"tw", luTw}, {u"pc", luPc}, {u"em", luEm}, {u"ex", luEm},
};

TXpLengthUnit SourceUnit(const std::u16string& value) {
  if (value.empty()) return luNone;
  if (value.back() == u'%') return luPercent;
  if (value.size() >= 2) {
    const std::u16string last{platform::LowerAscii(value[value.size() - 2]), platform::LowerAscii(value.back())};
    for (const UnitSuffix& entry : kSuffixes)
      if (entry.suffix == last) return entry.unit;
  }
  return luPx;  // a bare number counts as pixels
}

// Pixels are also written as bare numbers; every other unit of a value has its suffix.
bool HasUnitSuffix(const std::u16string& value, TXpLengthUnit unit) {
  if (unit != luPx) return true;
  return value.size() >= 2 && platform::LowerAscii(value[value.size() - 2]) == u'p' &&
         platform::LowerAscii(value.back()) == u'x';
}

[[noreturn]] void RaiseConversion(const std::u16string& text, const char16_t* kind) {
  throw xml::EXpException(u"'" + text + u"' is not a valid " + kind + u" value");
}

float ReadFloat(const std::u16string& text) {
  const std::string bytes = xml::XpToUtf8(text);
  float value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  // from_chars also reads "inf" and "nan", which are no lengths.
  if (error != std::errc() || end != bytes.data() + bytes.size() || bytes.empty() || !std::isfinite(value))
    RaiseConversion(text, u"floating point");
  return value;
}

int32_t ReadInteger(const std::u16string& text) {
  const std::string bytes = xml::XpToUtf8(text);
  int32_t value = 0;
  const char* begin = bytes.data();
  if (!bytes.empty() && bytes[0] == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, bytes.data() + bytes.size(), value);
  if (error != std::errc() || end != bytes.data() + bytes.size() || begin == bytes.data() + bytes.size())
    RaiseConversion(text, u"integer");
  return value;
}

// Fixed notation without decimals, rounded half away from zero. Lengths beyond what a 32-bit integer holds
// (a huge number converted into a small unit overflows even to infinity) are held at that limit.
std::u16string WholeNumber(float value) {
  constexpr double kLimit = 2147483647.0;
  const double rounded = std::clamp(std::round(static_cast<double>(value)), -kLimit, kLimit);
  std::string digits = std::to_string(static_cast<long long>(rounded));
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string TXpFilterBase::NormalizeDecimalSeparator(std::u16string_view value) {
  std::u16string result(value);
  for (char16_t& c : result)
    if (c == u',') c = u'.';
  return result;
}

void TXpFilterBase::ParseLength(const std::u16string& value, TXpLengthUnit targetUnit, std::u16string& result,
                                int32_t percentBase) {
  std::u16string text(platform::TrimControls(value));
  if (text == u"auto")
    text = u"100%";
  else if (text == u"*")
    text = u"50%";
  else if (text == u"none")
    text.clear();
  result = text;
  const TXpLengthUnit sourceUnit = SourceUnit(text);
  if (targetUnit == luKeep || sourceUnit < luPt || sourceUnit == targetUnit) return;

  std::u16string number = text;
  if (HasUnitSuffix(text, sourceUnit)) number.resize(text.size() - (sourceUnit == luPercent ? 1 : 2));
  number = NormalizeDecimalSeparator(number);
  const float resolution = static_cast<float>(horizontalResolution_);
  float points = 0;
  switch (sourceUnit) {
    case luPt: points = ReadFloat(number); break;
    case luPercent:
      // Percentages of a zero base are zero wide.
      points = static_cast<float>(ReadInteger(number)) * static_cast<float>(percentBase) / 100.0f * kPointsPerInch /
               resolution;
      break;
    case luPx: points = static_cast<float>(ReadInteger(number)) * kPointsPerInch / resolution; break;
    case luTw: points = ReadFloat(number) / kTwipsPerPoint; break;
    case luIn: points = ReadFloat(number) * kPointsPerInch; break;
    case luCm: points = ReadFloat(number) * kPointsPerCm; break;
    case luMm: points = ReadFloat(number) * kPointsPerMm; break;
    case luEm: points = ReadFloat(number) * kEmPoints; break;
    case luPc: points = ReadFloat(number) * kPointsPerPica; break;
    default: break;
  }

  switch (targetUnit) {
    case luPt: result = WholeNumber(points) + u"pt"; break;
    case luPercent: {
      // The base is in device units like the source side's; a zero base gives 0%.
      const float basePoints = static_cast<float>(percentBase) * kPointsPerInch / resolution;
      result = WholeNumber(basePoints == 0 ? 0 : points * 100.0f / basePoints) + u"%";
      break;
    }
    case luPx: result = WholeNumber(resolution * points / kPointsPerInch); break;
    case luTw: result = WholeNumber(points * kTwipsPerPoint) + u"tw"; break;
    case luIn: result = WholeNumber(points / kPointsPerInch) + u"in"; break;
    case luCm: result = WholeNumber(points / kPointsPerCm) + u"cm"; break;
    case luMm: result = WholeNumber(points / kPointsPerMm) + u"mm"; break;
    // A zero font size gives 0 instead of a division by zero.
    case luEm: result = WholeNumber(points / kEmPoints) + u"em"; break;
    case luPc: result = WholeNumber(points / kPointsPerPica) + u"pc"; break;
    default: break;
  }
}

int32_t TXpFilterBase::GetPropertyInt(const std::u16string& value, TXpLengthUnit unit, int32_t percentBase) {
  std::u16string text;
  ParseLength(value, unit, text, percentBase);
  switch (unit) {
    case luPt:
    case luTw:
    case luIn:
    case luCm:
    case luMm:
    case luPc:
      if (text.size() >= 2) text.resize(text.size() - 2);
      if (const auto dot = text.find(u'.'); dot != std::u16string::npos) text.resize(dot);
      break;
    case luPercent:
      if (!text.empty() && text.back() == u'%') text.pop_back();
      break;
    case luPx:
      // A length already in pixels comes back as written, suffix and all.
      if (text.ends_with(u"px")) text.resize(text.size() - 2);
      if (const auto dot = text.find(u'.'); dot != std::u16string::npos) text.resize(dot);
      break;
    default: break;
  }
  try {
    return ReadInteger(text);
  } catch (const xml::EXpException&) {
    return 0;  // not a whole number
  }
}

}  // namespace wendrel::xslt
