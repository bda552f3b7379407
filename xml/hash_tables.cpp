/*
 * Hash tables map int32 or UTF-16 string keys to borrowed data pointers, chaining the entries of
 * each bucket in a singly linked list of owned nodes. Add and Remove keep count_ and then call
 * Resize, which moves the bucket count along the kHashSizes ladder and relinks every node by the
 * hash stored in it. Each node's hash comes from the subclass's HashKey and is kept in the node,
 * so a lookup compares keys only when the hashes match. Values leaving the table go to
 * OnDisposeData, or, in Clear only, to DisposeUnhandled.
 */
#include "xml/hash_tables_detail.h"

#include <algorithm>

namespace wendrel::xml {

namespace {

// One PJW/ELF step: the top nibble that the shift fills is folded back into bits 4 to 7 and then
// cleared, so every result stays below 2^28.
uint32_t ElfStep(uint32_t h, uint32_t value) {
  h = (h << 4) + value;
  const uint32_t g = h & 0xF0000000u;
  if (g != 0) h ^= g >> 24;
  return h & ~g;
}

}  // namespace

uint32_t XpElfHash(const void* buffer, int32_t length) {
  // An empty buffer also yields 0, the same value as a zero-length or negative length.
  if (length < 1) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  uint32_t h = 0;
  for (int32_t i = 0; i < length; ++i) h = ElfStep(h, bytes[i]);
  return h;
}

// The size index is clamped into the ladder (for example -3 becomes 0 and 99 becomes the last
// index), and the clamped value is kept as the floor below which shrinking never goes.
template <class Key>
TXpHashTable<Key>::TXpHashTable(int sizeIndex)
    : sizeIndex_(std::min(static_cast<std::size_t>(std::max(sizeIndex, 0)), detail::kMaxHashSizeIndex)),
      initialSizeIndex_(sizeIndex_) {
  buckets_.resize(detail::kHashSizes[sizeIndex_]);
}

template <class Key>
typename TXpHashTable<Key>::Node* TXpHashTable<Key>::FindNode(const Key& key, uint32_t hash) const {
  for (Node* node = buckets_[hash % BucketCount()].get(); node; node = node->next.get())
    if (node->hash == hash && node->key == key) return node;
  return nullptr;
}

// A duplicate key is refused with false, and its data is neither stored nor disposed.
template <class Key>
bool TXpHashTable<Key>::Add(const Key& key, void* data) {
  const uint32_t hash = HashKey(key);
  if (FindNode(key, hash)) return false;
  auto& head = Bucket(hash);
  head = std::make_unique<Node>(key, hash, data, std::move(head));
  ++count_;
  // Growth starts once entries exceed four per bucket: with 59 buckets, the 237th entry grows the
  // table to the next size. The product is taken in 64 bits so a large bucket count cannot
  // overflow it.
  if (static_cast<uint64_t>(count_) > uint64_t{BucketCount()} * detail::kHashLoadFactor) Resize(true);
  return true;
}

template <class Key>
void* TXpHashTable<Key>::Find(const Key& key) const {
  // A stored null data pointer reads the same as a missing key; Exists tells the two apart.
  const Node* node = FindNode(key, HashKey(key));
  return node ? node->data : nullptr;
}

template <class Key>
void TXpHashTable<Key>::Dispose(void* data) {
  // Only OnDisposeData is tried here, so Remove never reaches DisposeUnhandled.
  if (OnDisposeData) OnDisposeData(*this, data);
}

template <class Key>
bool TXpHashTable<Key>::Remove(const Key& key) {
  const uint32_t hash = HashKey(key);
  std::unique_ptr<Node>* link = &Bucket(hash);
  while (*link && !((*link)->hash == hash && (*link)->key == key)) link = &(*link)->next;
  if (!*link) return false;
  std::unique_ptr<Node> removed = std::move(*link);
  *link = std::move(removed->next);
  --count_;
  Dispose(removed->data);
  // Example: with 127 buckets and 20 entries left, 127 > 6 × 20, so the table shrinks to 59
  // buckets. Once the floor is reached, atMinimum_ skips further attempts until the next Resize
  // call clears it.
  if (AutoShrink && !atMinimum_ && count_ >= detail::kShrinkMinCount &&
      BucketCount() > detail::kShrinkSparseness * static_cast<uint32_t>(count_))
    Resize(false);
  return true;
}

template <class Key>
void TXpHashTable<Key>::Clear() {
  for (auto& bucket : buckets_) {
    // Unlinked one node at a time so that a long chain never unwinds recursively.
    while (bucket) {
      std::unique_ptr<Node> node = std::move(bucket);
      bucket = std::move(node->next);
      if (OnDisposeData)
        OnDisposeData(*this, node->data);
      else
        DisposeUnhandled(node->data);
    }
  }
  count_ = 0;
}

template <class Key>
void TXpHashTable<Key>::Resize(bool grow) {
  atMinimum_ = false;
  uint32_t newCount;
  if (!grow) {
    // At the initial size nothing is rebuilt; the flag records this so that Remove stops calling
    // in.
    if (sizeIndex_ == initialSizeIndex_) {
      atMinimum_ = true;
      return;
    }
    newCount = detail::kHashSizes[--sizeIndex_];
  } else if (sizeIndex_ == detail::kMaxHashSizeIndex) {
    // Past the last ladder size, the count roughly doubles, and a result divisible by 3 is moved
    // up by 2.
    newCount = BucketCount() * 2 + 1;
    if (newCount % 3 == 0) newCount += 2;
  } else {
    newCount = detail::kHashSizes[++sizeIndex_];
  }
  std::vector<std::unique_ptr<Node>> buckets(newCount);
  for (auto& bucket : buckets_) {
    while (bucket) {
      std::unique_ptr<Node> node = std::move(bucket);
      bucket = std::move(node->next);
      // Nodes are placed by their stored hash without calling HashKey, and the order of each chain
      // is reversed in the process.
      auto& head = buckets[node->hash % newCount];
      node->next = std::move(head);
      head = std::move(node);
    }
  }
  buckets_ = std::move(buckets);
}

// These explicit instantiations match the extern template declarations in the header.
template class TXpHashTable<int32_t>;
template class TXpHashTable<std::u16string>;

uint32_t TXpIntHash::HashKey(const int32_t& key) const {
  // Taken as unsigned so that a negative key still lands inside the table.
  return static_cast<uint32_t>(key);
}

void TXpIntHash::DisposeUnhandled(void* data) {
  // Lets a TXpIntHash dispose of values during Clear through a plain function pointer when no
  // OnDisposeData is assigned.
  if (DisposeProcedure) DisposeProcedure(*this, data);
}

uint32_t TXpStrHash::HashKey(const std::u16string& key) const {
  // The PJW/ELF steps run over whole code units. Over their two bytes, the zero high byte of every ASCII
  // character would push the hash 4 bits further, so only the last few characters would count and large
  // tables would degenerate into long chains.
  uint32_t h = 0;
  for (char16_t unit : key) h = ElfStep(h, unit);
  return h;
}

}  // namespace wendrel::xml
