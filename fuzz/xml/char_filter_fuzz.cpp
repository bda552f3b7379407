// Reads the input twice: once plainly with a large buffer, once with a tiny buffer mixing peeks,
// skips, push-backs and keyword tries. Both must see the same characters (or the same error), so
// refills and roll-backs never lose, repeat or corrupt a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "xml/char_filters.h"
#include "xml/exceptions.h"

namespace {

using wendrel::xml::EXpFilterError;
using wendrel::xml::kXpEndOfInput;
using wendrel::xml::TMemoryStream;
using wendrel::xml::TXpInCharFilter;

// What one reading saw: the characters up to end of input or the first filter error, plus that
// error's stream position, so two readings can be compared field by field.
struct Outcome {
  std::u32string chars;
  bool failed = false;
  std::int32_t errorPos = 0;
};

// The stream is rewound after the write so the filter begins reading at position 0.
std::unique_ptr<TXpInCharFilter> FilterOver(const std::uint8_t* data, std::size_t size, std::int32_t bufferSize) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(data, static_cast<std::int64_t>(size));
  stream->SetPosition(0);
  return std::make_unique<TXpInCharFilter>(std::move(stream), bufferSize);
}

Outcome ReadPlainly(const std::uint8_t* data, std::size_t size) {
  Outcome outcome;
  // A 64 KiB buffer keeps refills rare; this reading is the reference the mixed one must match.
  auto filter = FilterOver(data, size, 1 << 16);
  try {
    for (char32_t ch = filter->ReadCharCounted(); ch != kXpEndOfInput; ch = filter->ReadCharCounted()) {
      outcome.chars.push_back(ch);
    }
  } catch (const EXpFilterError& e) {
    outcome.failed = true;
    outcome.errorPos = e.StreamPos();
  }
  return outcome;
}

Outcome ReadMixed(const std::uint8_t* data, std::size_t size, std::uint8_t plan, const std::u32string& reference) {
  Outcome outcome;
  // The plan's low six bits give a buffer of 0 to 63 units, so even short inputs force refills and
  // roll-backs across them.
  auto filter = FilterOver(data, size, plan & 0x3F);
  std::uint32_t step = plan;
  try {
    while (true) {
      // Linear congruential steps seeded by the plan replay the same operations for the same
      // input; results 3 and 4 both fall to the plain read below.
      step = step * 1103515245u + 12345u;
      const std::size_t at = outcome.chars.size();
      switch ((step >> 16) % 5) {
        case 0: {  // a keyword that often matches: the next few characters of the reference
          const std::size_t length = 1 + (step >> 8) % 6;
          std::u32string keyword = reference.substr(at, length);
          // Flipping the last character's low bit makes the try fail, which checks that a failed
          // try consumes nothing.
          if ((step >> 4) & 1 && !keyword.empty()) keyword.back() ^= 1;
          if (!keyword.empty() && filter->TryRead(keyword)) outcome.chars += keyword;
          continue;
        }
        case 1: {
          const char32_t peeked = filter->PeekChar();
          // A second peek must return the same character.
          if (filter->PeekChar() != peeked) std::abort();
          if (peeked == kXpEndOfInput) return outcome;
          filter->SkipChar();
          outcome.chars.push_back(peeked);
          continue;
        }
        case 2: {
          const char32_t ch = filter->ReadCharCounted();
          if (ch == kXpEndOfInput) return outcome;
          // The output is left unchanged, so a later step must deliver this character again.
          filter->PushBackChar(ch);
          continue;
        }
        default: {
          const char32_t ch = filter->ReadCharCounted();
          if (ch == kXpEndOfInput) return outcome;
          outcome.chars.push_back(ch);
        }
      }
    }
  } catch (const EXpFilterError& e) {
    outcome.failed = true;
    outcome.errorPos = e.StreamPos();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte steers the mixed reading and is not itself read as text.
  const std::uint8_t plan = data[0];
  const Outcome plain = ReadPlainly(data + 1, size - 1);
  const Outcome mixed = ReadMixed(data + 1, size - 1, plan, plain.chars);
  if (mixed.chars != plain.chars || mixed.failed != plain.failed || mixed.errorPos != plain.errorPos) {
    std::abort();
  }
  return 0;
}
