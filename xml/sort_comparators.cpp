/*
 * Orders sort keys for readers and keeps the comparators that do it. A text comparison runs up to
 * three passes (folded, lowered, then case), each consulted only on a tie of the one before, and a
 * descending sort negates the final answer. Comparators live in one registry behind a mutex. The
 * text and number defaults join it on the first lookup, not at start-up. The registry owns every
 * comparator, so pointers handed out stay valid until their class is unregistered.
 */
#include "xml/sort_comparators_detail.h"

#include <cmath>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/text_kit.h"
#include "xml/xpath_number.h"

namespace wendrel::xml {
namespace {

// Latin-1 letters 192-255 folded to their base letter (the other signs of that range to punctuation).
constexpr std::u16string_view kLatin1Fold = u"aaaaaaaceeeeiiii[nooooo*ouuuuy\\saaaaaaaceeeeiiii]nooooo/ouuuuy^y";
// Fold indexes this table with c - 192, so it must cover every unit from 192 to 255.
static_assert(kLatin1Fold.size() == 64);

constexpr char16_t kAcuteAccent = 0x00B4;

char16_t Fold(char16_t c) { return (c >= 192 && c <= 255) ? kLatin1Fold[c - 192] : platform::LowerAscii(c); }

bool SkippedWhenFolded(char16_t c) { return c == u'-' || c == kAcuteAccent; }

int Sign(int value) { return (value > 0) - (value < 0); }

// Pass 1: folded texts, hyphens and acute accent signs skipped.
int CompareFolded(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (i < a.size() && SkippedWhenFolded(a[i])) ++i;
    while (j < b.size() && SkippedWhenFolded(b[j])) ++j;
    // A text that runs out first sorts first: when a is used up and b is not, this gives 0 - 1 =
    // -1, and when both are used up the texts tie.
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    const char16_t ca = Fold(a[i]);
    const char16_t cb = Fold(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
}

// Pass 2: ASCII capitals lowered, nothing skipped.
int CompareLowered(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ca = platform::LowerAscii(a[i]);
    const char16_t cb = platform::LowerAscii(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // Equal prefixes leave length to decide, shorter first. Example: "ab" against "abc" gives -1.
  return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

// Pass 3, for texts equal once lowered: at the first difference, the lower-case letter comes first (the
// upper-case one with upperFirst).
int CompareCase(std::u16string_view a, std::u16string_view b, bool upperFirst) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Only called after CompareLowered tied, so the texts have one length and any units that
    // differ differ only in case.
    if (a[i] == b[i]) continue;
    const bool aLower = a[i] >= u'a' && a[i] <= u'z';
    const bool aFirst = upperFirst ? (a[i] >= u'A' && a[i] <= u'Z') : aLower;
    // Example: "abc" against "Abc" gives -1 by default, because 'a' is lower case. With upperFirst
    // it gives 1.
    return aFirst ? -1 : 1;
  }
  return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<TXpComparator>> entries;
};

Registry& TheRegistry() {
  // A function-local static is built on first use, so registering from another file's static
  // initializer still finds it constructed.
  static Registry registry;
  return registry;
}

void RegisterDefaults() {
  static std::once_flag once;
  // The defaults are added on the first FindComparator, after anything registered earlier. Because
  // lookup answers the first match, an earlier comparator for text or number under "default" wins
  // over the built-in one.
  std::call_once(once, [] {
    TXpComparator::Register<TXpTextComparator>(kSortDataText, u"default");
    TXpComparator::Register<TXpNumberComparator>(kSortDataNumber, u"default");
  });
}

}  // namespace

const std::u16string& TXpSortKey::GetValue(std::size_t index) const {
  // A static empty string, so the reference returned for a missing index outlives the call.
  static const std::u16string kEmpty;
  return index < Values.size() ? Values[index] : kEmpty;
}

// The base comparator ties every pair of keys.
int TXpComparator::Compare(const TXpSortKey&, const TXpSortKey&, bool, bool, std::size_t) const { return 0; }

TXpComparator* TXpComparator::RegisterInstance(std::unique_ptr<TXpComparator> comparator, std::uint8_t dataType,
                                               std::u16string lang) {
  // Init runs before the comparator is registered and before the lock is taken.
  comparator->Init();
  comparator->dataType_ = dataType;
  comparator->lang_ = std::move(lang);
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.entries.push_back(std::move(comparator));
  return registry.entries.back().get();
}

TXpComparator* TXpComparator::FindComparator(std::uint8_t dataType, std::u16string_view lang) {
  RegisterDefaults();
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& entry : registry.entries) {
    if (entry->dataType_ == dataType && entry->lang_ == lang) return entry.get();
  }
  return nullptr;
}

void TXpComparator::UnregisterClass(std::type_index type) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // typeid of the dereferenced entry is its dynamic class, so subclasses of the given class stay
  // registered.
  std::erase_if(registry.entries, [&](const auto& entry) { return std::type_index(typeid(*entry)) == type; });
}

int TXpTextComparator::Compare(const TXpSortKey& a, const TXpSortKey& b, bool upperFirst, bool ascending,
                               std::size_t keyIndex) const {
  const std::u16string& x = a.GetValue(keyIndex);
  const std::u16string& y = b.GetValue(keyIndex);
  int result = CompareFolded(x, y);
  if (result == 0) result = CompareLowered(x, y);
  // Texts that tie in all three passes are identical.
  if (result == 0) result = CompareCase(x, y, upperFirst);
  // Descending negates all three passes, so with upperFirst false the upper-case text comes first.
  return ascending ? result : -result;
}

std::u16string TXpTextComparator::FirstPassKey(std::u16string_view text) {
  std::u16string key;
  key.reserve(text.size());
  for (const char16_t c : text) {
    // Skips and folds exactly as CompareFolded does, so keys built here order texts as its first
    // pass does.
    if (!SkippedWhenFolded(c)) key.push_back(Fold(c));
  }
  return key;
}

int TXpNumberComparator::Compare(const TXpSortKey& a, const TXpSortKey& b, bool, bool ascending,
                                 std::size_t keyIndex) const {
  const int result = CompareNumbers(XpTextToFloat(a.GetValue(keyIndex)), XpTextToFloat(b.GetValue(keyIndex)));
  return ascending ? result : -result;
}

int TXpNumberComparator::CompareNumbers(double x, double y) {
  // A NaN sorts before any number: x NaN against y = 3 gives 0 - 1 = -1, and two NaNs tie.
  if (std::isnan(x) || std::isnan(y)) return static_cast<int>(!std::isnan(x)) - static_cast<int>(!std::isnan(y));
  // Gives -1, 0 or 1. A negative zero ties with zero.
  return (x > y) - (x < y);
}

}  // namespace wendrel::xml
