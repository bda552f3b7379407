#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct FT_FaceRec_;

namespace wendrel::output {

// The three font kinds, each drawn with a metric-compatible stand-in for a Windows font (Arial, Times New
// Roman, Courier New).
enum class TXpFontKind : std::uint8_t { Sans, Serif, Mono };

// What the canvas draws text with: a family list ("Times New Roman, serif"), a size and a style.
struct TXpFontSpec {
  std::string Family = "Arial";
  double SizePoints = 10;
  bool Bold = false;
  bool Italic = false;

  bool operator==(const TXpFontSpec&) const = default;
};

// The kind a family list names: its names are tried in order and the first known one wins; a list of
// unknown names is sans-serif. Names are matched without case and without quotes.
TXpFontKind FontKindOf(std::string_view familyList);
// The font file of a kind and style.
std::string FontFileOf(TXpFontKind kind, bool bold, bool italic);

// UTF-8 text with every malformed sequence, surrogate and NUL replaced by U+FFFD, as drawing needs it.
std::string ValidUtf8(std::string_view text);

// Measures text with FreeType at a fixed resolution. Hinting is off, so widths scale linearly with the
// size and are the same on every machine. Faces are loaded once per process and kept for its life, so
// that whatever draws with them may hold them as long as it likes.
class TXpTextMeasure {
 public:
  explicit TXpTextMeasure(int32_t dpi = 96);
  ~TXpTextMeasure();
  TXpTextMeasure(const TXpTextMeasure&) = delete;
  TXpTextMeasure& operator=(const TXpTextMeasure&) = delete;

  // Raises std::runtime_error when the font file cannot be loaded.
  void SetFont(const TXpFontSpec& font);
  const TXpFontSpec& Font() const { return font_; }
  int32_t Dpi() const { return dpi_; }
  double PixelsPerEm() const { return font_.SizePoints * dpi_ / 72.0; }

  // Advance width of UTF-8 text in pixels; malformed bytes count as U+FFFD.
  double TextWidth(std::string_view utf8);
  // The same for UTF-16 text; a lone surrogate counts as U+FFFD.
  double TextWidth(std::u16string_view text);
  // Ascent above the baseline and the whole line height (ascent plus descent), in pixels.
  double Ascent() const;
  double LineHeight() const;
  // The face in use, for drawing with the same outlines that were measured.
  FT_FaceRec_* Face() const { return current_->Face; }

 private:
  // The advances read so far from one face, in font units.
  struct FaceAdvances {
    FT_FaceRec_* Face = nullptr;
    double UnitsPerEm = 1000;
    std::array<int32_t, 128> Ascii{};  // -1 when not yet read
    std::unordered_map<char32_t, int32_t> Other;
  };
  int32_t AdvanceUnits(FaceAdvances& face, char32_t code);
  double UnitsToPixels(int64_t units) const;

  int32_t dpi_;
  std::unordered_map<FT_FaceRec_*, std::unique_ptr<FaceAdvances>> faces_;
  FaceAdvances* current_ = nullptr;
  TXpFontSpec font_;
};

}  // namespace wendrel::output
