#include "xml/node_arena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/element.h"

namespace wendrel::xml::detail {

// The nodes of nearly every tree must fit a slot; a bigger one would silently fall back to new.
static_assert(NodeArena::kFits<TXpElement> && NodeArena::kFits<TXpAttribute> && NodeArena::kFits<TXpText>);

// Under AddressSanitizer, slots not handed out (never carved, or free) are poisoned; the arena unpoisons what
// it reads or writes itself.
struct NodeArena::Block {
  NodeArena* arena;
  void* allocation = nullptr;  // from the heap; nullptr for a block mapped on its own
  char* memory = nullptr;      // the first page
  char* end = nullptr;
  std::size_t live = 0;
  void* freeSlots = nullptr;  // the first free slot, which holds the next; a block with one is listed
  Block* previousWithFree = nullptr;
  Block* nextWithFree = nullptr;
};

thread_local NodeArena* NodeArena::current_ = nullptr;

NodeArena::Scope::Scope(NodeArena* arena) : previous_(std::exchange(current_, arena)) {}

NodeArena::Scope::~Scope() { current_ = previous_; }

NodeArena* NodeArena::Current() { return current_; }

namespace {

std::atomic<std::size_t> gMappedBytes{0};

// bytes (a multiple of alignment, itself a power of two) of fresh memory at an address aligned to
// alignment: more is mapped, and the excess on either side given back.
char* MapAligned(std::size_t bytes, std::size_t alignment) {
  void* mapped = mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + bytes), start + alignment - aligned);
  gMappedBytes += bytes;
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

std::size_t NodeArena::MappedBytes() { return gMappedBytes.load(std::memory_order_relaxed); }

void* NodeArena::Allocate() {
  char* slot;
  if (Block* block = withFree_) {
    slot = static_cast<char*>(block->freeSlots);
    ASAN_UNPOISON_MEMORY_REGION(slot, kSlotSize);
    block->freeSlots = *reinterpret_cast<void**>(slot);
    if (!block->freeSlots) UnlistFree(block);
    ++block->live;
    return slot;
  }
  if (static_cast<std::size_t>(pageEnd_ - next_) < kSlotSize) StartPage();
  slot = next_;
  next_ += kSlotSize;
  ++carved_->live;
  ASAN_UNPOISON_MEMORY_REGION(slot, kSlotSize);
  return slot;
}

void NodeArena::Free(void* slot) {
  char* page = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kPageSize - 1));
  Block* block = *reinterpret_cast<Block**>(page);
  NodeArena& arena = *block->arena;
  ASAN_POISON_MEMORY_REGION(slot, kSlotSize);
  if (--block->live == 0 && block != arena.carved_) {
    arena.ReleaseBlock(block);
    return;
  }
  if (arena.retired_) return;
  ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(void*));
  *reinterpret_cast<void**>(slot) = block->freeSlots;
  ASAN_POISON_MEMORY_REGION(slot, sizeof(void*));
  if (!block->freeSlots) arena.ListFree(block);
  block->freeSlots = slot;
}

void NodeArena::Retire() {
  retired_ = true;
  Block* carved = std::exchange(carved_, nullptr);
  next_ = pageEnd_ = nullptr;
  if (carved && carved->live == 0)
    ReleaseBlock(carved);
  else if (blocks_ == 0)
    delete this;
}

void NodeArena::StartPage() {
  if (!carved_ || pageEnd_ == carved_->end) AddBlock();
  char* page = pageEnd_;
  pageEnd_ = page + kPageSize;
  ASAN_UNPOISON_MEMORY_REGION(page, sizeof(Block*));
  *reinterpret_cast<Block**>(page) = carved_;
  next_ = page + sizeof(Block*);
}

void NodeArena::AddBlock() {
  // Free slots are taken before new ones are carved: the block carved so far holds live nodes still.
  const std::size_t bytes = nextBlockPages_ * kPageSize;
  std::unique_ptr<Block> block(new Block{this});
  char* memory;
  if (bytes == kHugePageSize) {
    memory = MapAligned(bytes, kHugePageSize);
    // Only advice: where huge pages are off, the block takes small ones.
    madvise(memory, bytes, MADV_HUGEPAGE);
  } else {
    // The block is aligned inside an allocation of its own rather than by the heap, which would leave the
    // memory before it as a gap that other allocations fill, and which then splits the heap's free memory
    // once the block goes.
    block->allocation = std::malloc(bytes + kPageSize - alignof(std::max_align_t));
    if (!block->allocation) throw std::bad_alloc();
    memory = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block->allocation) + kPageSize - 1) &
                                     ~(std::uintptr_t{kPageSize} - 1));
  }
  ASAN_POISON_MEMORY_REGION(memory, bytes);
  block->memory = memory;
  block->end = memory + bytes;
  carved_ = block.release();
  pageEnd_ = memory;
  ++blocks_;
  nextBlockPages_ = std::min(nextBlockPages_ * 2, kLastBlockPages);
}

void NodeArena::ReleaseBlock(Block* block) {
  if (block->freeSlots) UnlistFree(block);
  const auto bytes = static_cast<std::size_t>(block->end - block->memory);
  ASAN_UNPOISON_MEMORY_REGION(block->memory, bytes);
  if (block->allocation) {
    std::free(block->allocation);
  } else {
    munmap(block->memory, bytes);
    gMappedBytes -= bytes;
  }
  delete block;
  if (--blocks_ == 0 && retired_) delete this;
}

void NodeArena::ListFree(Block* block) {
  block->previousWithFree = nullptr;
  block->nextWithFree = withFree_;
  if (withFree_) withFree_->previousWithFree = block;
  withFree_ = block;
}

void NodeArena::UnlistFree(Block* block) {
  (block->previousWithFree ? block->previousWithFree->nextWithFree : withFree_) = block->nextWithFree;
  if (block->nextWithFree) block->nextWithFree->previousWithFree = block->previousWithFree;
}

}  // namespace wendrel::xml::detail
