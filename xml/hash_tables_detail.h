#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wendrel::xml {

// PJW/ELF hash over a byte buffer; a length below 1 gives 0.
uint32_t XpElfHash(const void* buffer, int32_t length);

namespace detail {

// Bucket counts by size index; past the last index the table keeps doubling.
inline constexpr std::array<uint32_t, 16> kHashSizes = {59,    127,   257,   521,    1049,   2099,   4201,    8419,
                                                        16843, 33703, 67409, 134837, 269683, 539389, 1078787, 2157587};
inline constexpr std::size_t kMaxHashSizeIndex = kHashSizes.size() - 1;
inline constexpr uint32_t kHashLoadFactor = 4;  // entries per bucket before the table grows
inline constexpr int32_t kShrinkMinCount = 11;
inline constexpr uint32_t kShrinkSparseness = 6;  // buckets per entry above which AutoShrink shrinks

}  // namespace detail

// A chained hash table of borrowed data pointers. The table never frees data itself: each value that
// leaves it (Remove, Clear, destruction) is handed to OnDisposeData when that is assigned.
template <class Key>
class TXpHashTable {
 public:
  using DisposeEvent = std::function<void(TXpHashTable& sender, void* data)>;

  explicit TXpHashTable(int sizeIndex = 0);
  virtual ~TXpHashTable() { Clear(); }
  TXpHashTable(const TXpHashTable&) = delete;
  TXpHashTable& operator=(const TXpHashTable&) = delete;

  bool Add(const Key& key, void* data);
  void* Find(const Key& key) const;
  bool Exists(const Key& key) const { return FindNode(key, HashKey(key)) != nullptr; }
  bool Remove(const Key& key);
  void Clear();

  int32_t Count() const { return count_; }
  uint32_t BucketCount() const { return static_cast<uint32_t>(buckets_.size()); }

  DisposeEvent OnDisposeData;
  bool AutoShrink = false;

 protected:
  // The key's full hash; the bucket is its remainder by the bucket count.
  virtual uint32_t HashKey(const Key& key) const = 0;
  // Called by Clear for a value when OnDisposeData is not assigned.
  virtual void DisposeUnhandled(void*) {}

 private:
  struct Node {
    Node(Key nodeKey, uint32_t nodeHash, void* nodeData, std::unique_ptr<Node> nodeNext)
        : key(std::move(nodeKey)), hash(nodeHash), data(nodeData), next(std::move(nodeNext)) {}
    Key key;
    uint32_t hash;  // kept so that chains compare keys only on equal hashes and growing never rehashes
    void* data;
    std::unique_ptr<Node> next;
  };

  Node* FindNode(const Key& key, uint32_t hash) const;
  std::unique_ptr<Node>& Bucket(uint32_t hash) { return buckets_[hash % BucketCount()]; }
  void Dispose(void* data);
  void Resize(bool grow);

  std::vector<std::unique_ptr<Node>> buckets_;
  int32_t count_ = 0;
  std::size_t sizeIndex_;
  std::size_t initialSizeIndex_;
  bool atMinimum_ = false;
};

// Hash table with 32-bit integer keys.
class TXpIntHash : public TXpHashTable<int32_t> {
 public:
  using DisposeProc = void (*)(TXpIntHash& table, void* data);
  using TXpHashTable::TXpHashTable;
  ~TXpIntHash() override { Clear(); }  // while DisposeUnhandled still reaches the procedure

  DisposeProc DisposeProcedure = nullptr;

 protected:
  uint32_t HashKey(const int32_t& key) const override;
  void DisposeUnhandled(void* data) override;
};

// Hash table with UTF-16 string keys compared exactly.
class TXpStrHash : public TXpHashTable<std::u16string> {
 public:
  using TXpHashTable::TXpHashTable;

 protected:
  uint32_t HashKey(const std::u16string& key) const override;
};

extern template class TXpHashTable<int32_t>;
extern template class TXpHashTable<std::u16string>;

}  // namespace wendrel::xml
