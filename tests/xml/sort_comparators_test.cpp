/*
 * Checks the text and number comparators and the comparator registry. Key wraps one value in a
 * TXpSortKey, and CompareText compares index 0 of two such keys. The text tests check fixed pairs
 * in both orders, then use 60 random short texts to check antisymmetry, zero only for equal texts,
 * and transitivity. The number test sorts mixed values, and the registry test looks up the
 * defaults, registers one more comparator and removes it again.
 */
#include "xml/sort_comparators_detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

TXpSortKey Key(std::u16string value) {
  TXpSortKey key;
  key.AddValue(std::move(value));
  return key;
}

// upperFirst only breaks ties between texts that are equal once case is folded; ascending = false
// flips the sign of the result.
int CompareText(std::u16string a, std::u16string b, bool upperFirst = false, bool ascending = true) {
  return TXpTextComparator().Compare(Key(std::move(a)), Key(std::move(b)), upperFirst, ascending, 0);
}

TEST(TextComparator, FoldsAccentsAndCaseBeforeBreakingTies) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    bool upperFirst;
    int expected;
  } cases[] = {
      {u"apple", u"banana", false, -1},
      {u"Banana", u"apple", false, 1},        // case is ignored first
      {u"Eclair", u"eclair", false, 1},       // equal once lowered: lower case first
      {u"Eclair", u"eclair", true, -1},       // ... or upper case first
      {u"\u00c9clair", u"eclair", false, 1},  // E acute folds to e; the plain e wins the tie
      {u"\u00e9t\u00e9", u"etz", false, -1},  // folded "ete" before "etz"
      {u"co-op", u"coop", false, -1},         // hyphen skipped first, then code order decides
      {u"co-op", u"cop", false, -1},
      {u"ab", u"abc", false, -1},  // the shorter first
      {u"", u"a", false, -1},
      {u"same", u"same", false, 0},
      {u"\u00d1and\u00fa", u"nandu", false, 1},
  };
  // Each case is also checked with its arguments swapped and must give the negated result.
  for (const auto& c : cases) {
    EXPECT_EQ(CompareText(std::u16string(c.a), std::u16string(c.b), c.upperFirst), c.expected)
        << XpToUtf8(c.a) << " vs " << XpToUtf8(c.b);
    EXPECT_EQ(CompareText(std::u16string(c.b), std::u16string(c.a), c.upperFirst), -c.expected)
        << XpToUtf8(c.b) << " vs " << XpToUtf8(c.a) << " (swapped)";
  }
  EXPECT_EQ(CompareText(u"a", u"b", false, false), 1);
}

// The order must be a strict weak order on any set of texts, or sorting misbehaves.
TEST(TextComparator, OrderIsConsistentOverRandomTexts) {
  // The alphabet mixes cases, accented forms, a hyphen and an accent mark, so ties after folding
  // occur often. The fixed seed 7 makes any failure repeat.
  const std::u16string alphabet = u"aAbB-e\u00e9\u00c9E\u00b4z";
  std::mt19937 random(7);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 60; ++i) {
    std::u16string text;
    // Lengths run from 0 to 3, so empty texts are included.
    const int length = static_cast<int>(random() % 4);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int ab = CompareText(a, b);
      ASSERT_EQ(ab, -CompareText(b, a)) << XpToUtf8(a) << " / " << XpToUtf8(b);
      // Zero only for identical texts: every tie must be broken all the way down to code order.
      ASSERT_EQ(ab == 0, a == b) << XpToUtf8(a) << " / " << XpToUtf8(b);
      for (const auto& c : texts) {
        if (ab < 0 && CompareText(b, c) < 0) {
          ASSERT_LT(CompareText(a, c), 0) << XpToUtf8(a) << " < " << XpToUtf8(b) << " < " << XpToUtf8(c);
        }
      }
    }
  }
}

// Under stable_sort, "n/a" and "" come first in their input order, and "9" and "9.0" stay in input
// order, so they compare equal. In descending order 1 against 2 gives 1, and two non-numbers give
// 0.
TEST(NumberComparator, TextsThatAreNotNumbersComeFirst) {
  const TXpNumberComparator comparator;
  std::vector<std::u16string> values{u"10", u"9", u"n/a", u"-1.5", u"", u"9.0"};
  std::stable_sort(values.begin(), values.end(), [&](const auto& a, const auto& b) {
    return comparator.Compare(Key(a), Key(b), false, true, 0) < 0;
  });
  EXPECT_EQ(values, (std::vector<std::u16string>{u"n/a", u"", u"-1.5", u"9", u"9.0", u"10"}));
  EXPECT_EQ(comparator.Compare(Key(u"1"), Key(u"2"), false, false, 0), 1);
  EXPECT_EQ(comparator.Compare(Key(u"x"), Key(u"y"), false, false, 0), 0);
}

TEST(Comparators, DefaultsAreRegisteredAndOthersCanBeAdded) {
  EXPECT_NE(dynamic_cast<TXpTextComparator*>(TXpComparator::FindComparator(kSortDataText, u"default")), nullptr);
  EXPECT_NE(dynamic_cast<TXpNumberComparator*>(TXpComparator::FindComparator(kSortDataNumber, u"default")), nullptr);
  // "de" is a prefix of "default" but finds nothing, so names must match in full.
  EXPECT_EQ(TXpComparator::FindComparator(kSortDataText, u"de"), nullptr);

  struct ReverseComparator : TXpComparator {
    int Compare(const TXpSortKey& a, const TXpSortKey& b, bool, bool, std::size_t i) const override {
      return b.GetValue(i).compare(a.GetValue(i)) < 0 ? -1 : 0;
    }
  };
  TXpComparator* added = TXpComparator::Register<ReverseComparator>(kSortDataText, u"de");
  EXPECT_EQ(TXpComparator::FindComparator(kSortDataText, u"de"), added);
  // Unregistering by type removes the added comparator and leaves the default one in place.
  TXpComparator::Unregister<ReverseComparator>();
  EXPECT_EQ(TXpComparator::FindComparator(kSortDataText, u"de"), nullptr);
  EXPECT_NE(TXpComparator::FindComparator(kSortDataText, u"default"), nullptr);
}

}  // namespace
}  // namespace wendrel::xml
