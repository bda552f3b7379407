/*
 * Exercises the pointer list and the two hash tables that the XML code builds on, through their
 * public calls only. The pointer list tests pin its 64-slot growth step, how out-of-range indexes
 * are ignored, and how shrinking and regrowing the count shows null slots again. The string and
 * integer table tests check the ELF hash, growth once buckets average more than four entries,
 * first value wins on a duplicate key, case-sensitive lookup, and the two dispose hooks that see
 * each value as it is removed, cleared or destroyed. Values are fake pointers made from integers
 * and are never dereferenced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/hash_tables_detail.h"
#include "xml/pointer_list_detail.h"

namespace wendrel::xml {
namespace {

// Turns an integer into a distinct fake pointer to store as a value; P(0) is null, which Find and
// GetPointer also answer for a miss.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

TEST(PointerList, GrowsBy64AndIgnoresIndexesOutOfRange) {
  TXpPointerList list;
  EXPECT_EQ(list.GetCapacity(), 64);
  // Add answers the index it stored at, so the first 64 values land at 0 through 63 without
  // growing the capacity.
  for (intptr_t i = 1; i <= 64; ++i) EXPECT_EQ(list.Add(P(i)), i - 1);
  EXPECT_EQ(list.GetCapacity(), 64);
  // The 65th value forces one growth step of 64, from 64 to 128.
  list.Add(P(65));
  EXPECT_EQ(list.GetCapacity(), 128);
  // Reads, deletes and writes at -1 or at Count are all ignored: reads give null, and the count
  // and the last value stay as they were.
  EXPECT_EQ(list.GetPointer(-1), nullptr);
  EXPECT_EQ(list.GetPointer(list.GetCount()), nullptr);
  list.Delete(list.GetCount());
  list.SetPointer(-1, P(7));
  EXPECT_EQ(list.GetCount(), 65);
  EXPECT_EQ(list.GetPointer(64), P(65));
}

TEST(PointerList, InsertDeleteAndSetCountKeepOrderAndShowNil) {
  TXpPointerList list;
  list.Add(P(1));
  list.Add(P(3));
  list.Insert(P(2), 1);
  list.Insert(P(9), -1);  // ignored
  list.Insert(P(4), 10);  // past the end appends
  ASSERT_EQ(list.GetCount(), 4);
  for (intptr_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetPointer(static_cast<int32_t>(i)), P(i + 1)) << i;
  list.Delete(0);
  EXPECT_EQ(list.GetPointer(0), P(2));
  // Dropping to one entry and growing back to 200 raises the capacity straight to the requested
  // count rather than by a 64 step.
  list.SetCount(1);
  list.SetCount(200);
  EXPECT_EQ(list.GetCapacity(), 200);
  EXPECT_EQ(list.GetPointer(1), nullptr);  // hidden slot shows nil again
  TXpPointerList copy;
  copy.Add(P(42));
  // Assign replaces what the copy held before, so its 42 is gone and all 200 slots follow the
  // source.
  copy.Assign(list);
  EXPECT_EQ(copy.GetCount(), 200);
  EXPECT_EQ(copy.GetPointer(0), P(2));
  // Clear empties the list but keeps the 200-slot capacity.
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 200);
}

TEST(ElfHash, MatchesTheClassicRoutine) {
  EXPECT_EQ(XpElfHash("", 0), 0u);
  EXPECT_EQ(XpElfHash("a", 1), 0x61u);
  EXPECT_EQ(XpElfHash("ab", 2), 0x672u);
  // Long input: high nibbles fold back in and are cleared.
  EXPECT_EQ(XpElfHash("abcdefghij", 10), 0xabaa66au);
}

TEST(StrHash, GrowsPastFourEntriesPerBucketAndFindsEveryKey) {
  // Size index 0 starts with 59 buckets; 59 buckets times four entries is 236, so the table holds
  // 236 keys before growing.
  TXpStrHash table(0);
  EXPECT_EQ(table.BucketCount(), 59u);
  std::vector<std::u16string> keys;
  // Each key ends in its own character from U+0100 upward, so all 237 keys are distinct even
  // though the letter before it repeats every 26.
  for (int i = 0; i < 237; ++i)
    keys.push_back(u"key" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                   std::u16string(1, static_cast<char16_t>(0x100 + i)));
  for (size_t i = 0; i < 236; ++i) ASSERT_TRUE(table.Add(keys[i], P(static_cast<intptr_t>(i + 1))));
  EXPECT_EQ(table.BucketCount(), 59u);
  // The 237th key pushes the load past four per bucket, and the table grows to the next size, 127
  // buckets, rehashing every earlier key.
  table.Add(keys[236], P(237));
  EXPECT_EQ(table.BucketCount(), 127u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.Find(keys[i]), P(static_cast<intptr_t>(i + 1))) << i;
}

TEST(StrHash, KeepsFirstValueAndComparesCase) {
  TXpStrHash table;
  EXPECT_TRUE(table.Add(u"ab", P(1)));
  // A second Add under an existing key is refused and keeps the first value.
  EXPECT_FALSE(table.Add(u"ab", P(2)));
  EXPECT_EQ(table.Find(u"ab"), P(1));
  EXPECT_TRUE(table.Add(u"AB", P(3)));
  EXPECT_EQ(table.Find(u"AB"), P(3));
  // Lookups compare case exactly, so "Ab" matches neither "ab" nor "AB".
  EXPECT_FALSE(table.Exists(u""));
  EXPECT_FALSE(table.Exists(u"Ab"));
  EXPECT_EQ(table.Find(u"x"), nullptr);
}

TEST(StrHash, EmptyKeyIsAnOrdinaryKey) {
  TXpStrHash table;
  EXPECT_FALSE(table.Exists(u""));
  EXPECT_TRUE(table.Add(u"", P(5)));
  EXPECT_EQ(table.Find(u""), P(5));
}

TEST(HashTables, DisposeEventSeesEveryValueThatLeaves) {
  std::vector<void*> disposed;
  {
    TXpStrHash table;
    // The event gets the table and the value of each entry that leaves it.
    table.OnDisposeData = [&](auto&, void* data) { disposed.push_back(data); };
    table.Add(u"a", P(1));
    table.Add(u"b", P(2));
    table.Add(u"c", P(3));
    // Removing an absent key disposes nothing and answers false.
    EXPECT_FALSE(table.Remove(u"zz"));
    EXPECT_TRUE(disposed.empty());
    EXPECT_TRUE(table.Remove(u"b"));
    EXPECT_EQ(disposed, std::vector<void*>{P(2)});
    EXPECT_EQ(table.Count(), 2);
  }
  EXPECT_EQ(disposed.size(), 3u);  // the destructor cleared the other two
}

TEST(IntHash, DisposeProcedureRunsOnlyWithoutTheEvent) {
  // The procedure is a lambda without captures, so it records into a static vector, which is
  // cleared first in case the test runs more than once.
  static std::vector<void*> viaProcedure;
  viaProcedure.clear();
  {
    TXpIntHash table;
    table.DisposeProcedure = [](TXpIntHash&, void* data) { viaProcedure.push_back(data); };
    table.Add(1, P(10));
    table.Add(2, P(20));
    // Clear hands both values to the procedure because no OnDisposeData event is set.
    table.Clear();
    EXPECT_EQ(viaProcedure.size(), 2u);
    table.Add(3, P(30));
  }
  EXPECT_EQ(viaProcedure.size(), 3u);
}

TEST(IntHash, NegativeKeysLandInsideTheTable) {
  TXpIntHash table;
  // Key 0 stores P(1) rather than P(0), which would be null and look like a miss; the lookup loop
  // below leaves 0 out.
  for (int32_t key : {-1, -59, INT32_MIN, 0, 58, INT32_MAX}) ASSERT_TRUE(table.Add(key, P(key == 0 ? 1 : key)));
  for (int32_t key : {-1, -59, INT32_MIN, 58, INT32_MAX}) EXPECT_EQ(table.Find(key), P(key)) << key;
  EXPECT_TRUE(table.Remove(INT32_MIN));
  EXPECT_EQ(table.Find(INT32_MIN), nullptr);
}

TEST(IntHash, SizeIndexAboveTheTableTakesTheLargestSize) {
  // Size index 20 is past the table of sizes, so the largest, 2157587 buckets, is taken.
  TXpIntHash table(20);
  EXPECT_EQ(table.BucketCount(), 2157587u);
}

TEST(HashTables, AutoShrinkStepsBackButNeverBelowTheInitialSize) {
  TXpIntHash table(0);
  table.AutoShrink = true;
  // 600 keys pass four per bucket at 59 and again at 127 (508 entries), ending at 257 buckets.
  for (int32_t key = 0; key < 600; ++key) table.Add(key, P(1));
  EXPECT_EQ(table.BucketCount(), 257u);
  // Removing down to 11 entries shrinks the table step by step but stops at 59, the size for index
  // 0 given at construction.
  for (int32_t key = 0; key < 589; ++key) table.Remove(key);
  EXPECT_EQ(table.Count(), 11);
  EXPECT_EQ(table.BucketCount(), 59u);
  for (int32_t key = 589; key < 600; ++key) EXPECT_EQ(table.Find(key), P(1)) << key;
}

}  // namespace
}  // namespace wendrel::xml
