#pragma once

#include <cstddef>

namespace wendrel::xml::detail {

// The memory of the nodes a document creates: slots of one size carved from blocks of whole pages, so that a
// parsed tree costs no allocation per node and its memory goes back in a few large frees instead of one
// small free per node. Elements, attributes and texts fit a slot; a larger node is made by new.
//
// Blocks double in size from one page. Those of the largest size are mapped on their own, aligned to and
// asking for one huge page each, so that a large tree's memory arrives in one page fault per 2 MB rather
// than one per 4 KB (first touch of fresh memory was the largest cost of parsing a big document). Smaller
// blocks come from the heap.
//
// Every page starts with a pointer to its block, so a node finds its memory's block from its own address
// wherever it has moved. A block counts its live nodes: the slot of a destroyed node serves the arena's next
// node, and a block whose nodes are all gone is given back at once, unless the arena is still
// carving it. The document retires its arena when it dies; the arena goes with its last block, so a node
// that outlives its document keeps its memory. Not thread-safe, as node counts are not.
class NodeArena {
 public:
  static constexpr std::size_t kSlotSize = 120;
  template <class T>
  static constexpr bool kFits = sizeof(T) <= kSlotSize && alignof(T) <= alignof(void*);

  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // The memory for one node, in a free slot when there is one.
  void* Allocate();
  // Gives back the slot at slot (from Allocate, its node destroyed) to the arena it came from.
  static void Free(void* slot);
  // The document is gone: the arena makes no more nodes, and deletes itself once it holds none.
  void Retire();

  // Bytes of the blocks mapped on their own, over all arenas: the node memory the heap's figures leave out.
  static std::size_t MappedBytes();

  // While a Scope lives, element factories of this thread create their plain elements in its arena (see
  // TXpElementFactory::CreateElement), so a document's elements land in its arena whatever its factory.
  class Scope {
   public:
    explicit Scope(NodeArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    NodeArena* previous_;
  };
  // The arena of the innermost Scope of this thread; nullptr outside any.
  static NodeArena* Current();

 private:
  struct Block;
  static constexpr std::size_t kPageSize = 4096;
  // Blocks double from the first page count up to the last, so that a small document takes little memory
  // and a large one few blocks. A block of the last size is one huge page.
  static constexpr std::size_t kFirstBlockPages = 1;
  static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
  static constexpr std::size_t kLastBlockPages = kHugePageSize / kPageSize;

  ~NodeArena() = default;
  void StartPage();
  void AddBlock();
  void ReleaseBlock(Block* block);
  void ListFree(Block* block);
  void UnlistFree(Block* block);

  // Reached only from the arena's own source file, where the compiler addresses it directly: reached
  // from another file, its address came from an add that the linker may turn into a lea, which sets no
  // flags, and an optimised sanitizer build then took the address for null.
  static thread_local NodeArena* current_;
  Block* carved_ = nullptr;    // the block slots are carved from; nullptr before the first, and once retired
  char* next_ = nullptr;       // the next slot to carve in the carved block's current page
  char* pageEnd_ = nullptr;    // end of the current page
  Block* withFree_ = nullptr;  // blocks with free slots, linked through their fields
  std::size_t blocks_ = 0;
  std::size_t nextBlockPages_ = kFirstBlockPages;
  bool retired_ = false;
};

}  // namespace wendrel::xml::detail
