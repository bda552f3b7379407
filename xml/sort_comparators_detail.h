#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "xml/sort_key_detail.h"

namespace wendrel::xml {

// Sort key data types.
constexpr std::uint8_t kSortDataText = 0;
constexpr std::uint8_t kSortDataNumber = 1;

// Compares two sort keys at one key index. Comparators live in a process-wide registry under a data type
// and a language; the text and number comparators are registered under the language "default".
class TXpComparator {
 public:
  virtual ~TXpComparator() = default;

  // -1 when a sorts before b, 1 when after, 0 when they tie. A descending sort negates the answer.
  virtual int Compare(const TXpSortKey& a, const TXpSortKey& b, bool upperFirst, bool ascending,
                      std::size_t keyIndex) const;
  // Runs once after Register created the comparator.
  virtual void Init() {}

  std::uint8_t DataType() const { return dataType_; }
  const std::u16string& Lang() const { return lang_; }

  template <typename Comparator>
  static TXpComparator* Register(std::uint8_t dataType, std::u16string lang) {
    return RegisterInstance(std::make_unique<Comparator>(), dataType, std::move(lang));
  }
  // The first comparator registered for exactly this data type and language, nullptr when none.
  static TXpComparator* FindComparator(std::uint8_t dataType, std::u16string_view lang);
  // Removes every registered comparator of exactly this class.
  template <typename Comparator>
  static void Unregister() {
    UnregisterClass(typeid(Comparator));
  }

 private:
  static TXpComparator* RegisterInstance(std::unique_ptr<TXpComparator> comparator, std::uint8_t dataType,
                                         std::u16string lang);
  static void UnregisterClass(std::type_index type);

  std::uint8_t dataType_ = kSortDataText;
  std::u16string lang_;
};

// Text order for readers: accents of Latin-1 letters and case are ignored first (and "-" and the acute
// accent sign skipped), then the lowered texts decide, then case (lower case first unless upperFirst).
// Each later pass only breaks ties of the earlier ones, so the order is consistent for any set of texts.
class TXpTextComparator : public TXpComparator {
 public:
  int Compare(const TXpSortKey& a, const TXpSortKey& b, bool upperFirst, bool ascending,
              std::size_t keyIndex) const override;
  // The text as the first pass sees it: two texts compare in the first pass as these keys compare by
  // code unit.
  static std::u16string FirstPassKey(std::u16string_view text);
};

// Numeric order; values that are not numbers come first and tie with each other.
class TXpNumberComparator : public TXpComparator {
 public:
  int Compare(const TXpSortKey& a, const TXpSortKey& b, bool upperFirst, bool ascending,
              std::size_t keyIndex) const override;
  // The ascending order of two key values already read as numbers.
  static int CompareNumbers(double x, double y);
};

}  // namespace wendrel::xml
