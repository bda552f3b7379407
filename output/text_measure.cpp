/*
 * Measures text widths with FreeType. A family list picks one of three font kinds, and the kind
 * and style pick a font file. The face loaded from that file is kept in a process-wide registry
 * for the life of the process. TXpTextMeasure caches glyph advances per face and converts summed
 * font units to pixels from the point size and dpi. Its constructor calls SetFont with the default
 * spec, so a face is in use before any width is asked for, and a missing font file makes
 * construction throw.
 */
#include "output/text_measure_detail.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <stdexcept>

#include "platform/text_kit.h"

namespace wendrel::output {
namespace {

constexpr std::string_view kFontFolder = "/usr/share/fonts/truetype/liberation2/";
constexpr char32_t kReplacement = 0xFFFD;

struct FamilyEntry {
  std::string_view Name;  // lower case
  TXpFontKind Kind;
};

constexpr FamilyEntry kFamilies[] = {
    {"arial", TXpFontKind::Sans},  {"sans-serif", TXpFontKind::Sans},  {"times new roman", TXpFontKind::Serif},
    {"serif", TXpFontKind::Serif}, {"courier new", TXpFontKind::Mono}, {"monospace", TXpFontKind::Mono},
};

// Indexed by the value of TXpFontKind, so its order must stay Sans, Serif, Mono.
constexpr std::string_view kStems[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};

// What surrounds a family name in a list: blanks and the quotes of a name that holds blanks.
constexpr std::string_view kFamilyNameBlanks = " \t\r\n\"'";

// Decodes one UTF-8 sequence at text[pos] and advances pos past it.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  // Requires pos < text.size(). A stray continuation byte, or a lead byte of 0xF8 or above,
  // consumes one byte and gives U+FFFD.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    // A missing continuation byte is not consumed, so it is decoded next as a lead of its own:
    // "\xC3A" gives U+FFFD and then "A".
    if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms fail here: "\xC0\x80" decodes to 0, below the two-byte minimum of 0x80, and
  // gives U+FFFD.
  if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The FreeType library and its faces, shared by every measure in the process and never released: the
// drawing library may hold a face past the life of any canvas. A face is used under the lock only.
struct FaceRegistry {
  std::mutex Lock;
  FT_Library Library = nullptr;
  std::unordered_map<std::string, FT_Face> Faces;
};

FaceRegistry& Registry() {
  // Allocated and never deleted, so no destructor runs at exit and faces stay valid for anything
  // still drawing during static destruction.
  static auto* registry = new FaceRegistry;
  return *registry;
}

FT_Face LoadFace(const std::string& file) {
  auto& registry = Registry();
  std::lock_guard lock(registry.Lock);
  // The library starts on the first load. A failed start is reset to null, and a failed face load
  // throws before caching anything, so a later call tries again.
  if (!registry.Library && FT_Init_FreeType(&registry.Library) != 0) {
    registry.Library = nullptr;
    throw std::runtime_error("FreeType could not be started.");
  }
  // Faces are keyed by file path, so every family list and style that maps to one file shares a
  // single face and, through faces_, one advance cache.
  if (auto found = registry.Faces.find(file); found != registry.Faces.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(registry.Library, file.c_str(), 0, &face) != 0) {
    throw std::runtime_error("The font file " + file + " cannot be loaded.");
  }
  registry.Faces.emplace(file, face);
  return face;
}

}  // namespace

TXpFontKind FontKindOf(std::string_view familyList) {
  while (!familyList.empty()) {
    const auto comma = familyList.find(',');
    // For example, "'Courier New', serif" trims its first name to Courier New, which matches
    // before serif is tried and gives Mono.
    const auto name = platform::Trim(familyList.substr(0, comma), kFamilyNameBlanks);
    for (const auto& entry : kFamilies) {
      if (platform::EqualsIgnoringCase(name, entry.Name)) return entry.Kind;
    }
    if (comma == std::string_view::npos) break;
    familyList.remove_prefix(comma + 1);
  }
  return TXpFontKind::Sans;
}

std::string FontFileOf(TXpFontKind kind, bool bold, bool italic) {
  std::string style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  return std::string(kFontFolder) + std::string(kStems[static_cast<int>(kind)]) + "-" + style + ".ttf";
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t code = NextCodePoint(text, pos);
    AppendUtf8(out, code == 0 ? kReplacement : code);
  }
  return out;
}

TXpTextMeasure::TXpTextMeasure(int32_t dpi) : dpi_(dpi > 0 ? dpi : 96) { SetFont(font_); }

TXpTextMeasure::~TXpTextMeasure() = default;

void TXpTextMeasure::SetFont(const TXpFontSpec& font) {
  FT_Face face = LoadFace(FontFileOf(FontKindOf(font.Family), font.Bold, font.Italic));
  auto found = faces_.find(face);
  if (found == faces_.end()) {
    auto advances = std::make_unique<FaceAdvances>();
    advances->Face = face;
    // A face that reports 0 units per em uses 1000 instead, so the pixel conversions never divide
    // by zero.
    advances->UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    // -1 marks an unread entry, since 0 is a valid advance.
    advances->Ascii.fill(-1);
    found = faces_.emplace(face, std::move(advances)).first;
  }
  current_ = found->second.get();
  font_ = font;
  // The test !(x > 0) also catches NaN. The spec is stored only after the face has loaded, so a
  // call that throws leaves the previous font and face in use.
  if (!(font_.SizePoints > 0)) font_.SizePoints = 10;
}

int32_t TXpTextMeasure::AdvanceUnits(FaceAdvances& face, char32_t code) {
  if (code < face.Ascii.size() && face.Ascii[code] >= 0) return face.Ascii[code];
  if (code >= face.Ascii.size()) {
    if (auto found = face.Other.find(code); found != face.Other.end()) return found->second;
  }
  int32_t advance = 0;
  {
    std::lock_guard lock(Registry().Lock);
    // A code the face lacks maps to glyph 0 and is measured with that glyph's advance.
    // FT_LOAD_NO_SCALE keeps the advance in font units, so the cache does not depend on size. A
    // failed load counts as 0 and is cached like any other value.
    const auto glyph = FT_Get_Char_Index(face.Face, code);
    if (FT_Load_Glyph(face.Face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      advance = static_cast<int32_t>(face.Face->glyph->advance.x);
    }
  }
  if (code < face.Ascii.size()) {
    face.Ascii[code] = advance;
  } else {
    face.Other.emplace(code, advance);
  }
  return advance;
}

double TXpTextMeasure::TextWidth(std::string_view utf8) {
  int64_t units = 0;
  // Units are summed first and converted once. For example, 1024 units in a 2048-unit em at 10 pt
  // and 96 dpi give 1024 × 13.33 / 2048 ≈ 6.67 px.
  for (std::size_t pos = 0; pos < utf8.size();) units += AdvanceUnits(*current_, NextCodePoint(utf8, pos));
  return UnitsToPixels(units);
}

double TXpTextMeasure::TextWidth(std::u16string_view text) {
  int64_t units = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    char32_t code = text[pos];
    if (code >= 0xD800 && code <= 0xDFFF) {
      const bool pair = code <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 && text[pos + 1] <= 0xDFFF;
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a low surrogate on its
      // own, or a high one at the end, gives U+FFFD.
      code = pair ? 0x10000 + ((code & 0x3FF) << 10) + (text[++pos] & 0x3FF) : kReplacement;
    }
    units += AdvanceUnits(*current_, code);
  }
  return UnitsToPixels(units);
}

double TXpTextMeasure::UnitsToPixels(int64_t units) const {
  return static_cast<double>(units) * PixelsPerEm() / current_->UnitsPerEm;
}

double TXpTextMeasure::Ascent() const { return current_->Face->ascender * PixelsPerEm() / current_->UnitsPerEm; }

double TXpTextMeasure::LineHeight() const {
  // FreeType's descender is negative, so the subtraction adds the descent to the ascent.
  return (current_->Face->ascender - current_->Face->descender) * PixelsPerEm() / current_->UnitsPerEm;
}

}  // namespace wendrel::output
