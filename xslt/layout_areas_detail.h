#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wendrel::xslt {

// Layout bookkeeping of the paginating filters: a table being laid out, its rows and their cells. The
// further references belong to those filters; they are borrowed, never owned.
struct TXpTableCellArea {
  int32_t ColumnSpan = 1;
  int32_t RowSpan = 1;
  void* References[4] = {};
};

struct TXpTableRowArea {
  std::vector<std::unique_ptr<TXpTableCellArea>> Cells;
  int32_t CurrentIndex = 0;
  void* References[2] = {};

  // nullptr past the end.
  TXpTableCellArea* GetCurrentCell() const {
    return CurrentIndex >= 0 && CurrentIndex < static_cast<int32_t>(Cells.size())
               ? Cells[static_cast<std::size_t>(CurrentIndex)].get()
               : nullptr;
  }
};

struct TXpTableArea {
  std::vector<std::unique_ptr<TXpTableRowArea>> Rows;
  int32_t CurrentIndex = 0;
  void* References[4] = {};

  TXpTableRowArea* GetCurrentRow() const {
    return CurrentIndex >= 0 && CurrentIndex < static_cast<int32_t>(Rows.size())
               ? Rows[static_cast<std::size_t>(CurrentIndex)].get()
               : nullptr;
  }
};

// An area a paginating filter draws into; it owns the table it is laying out.
struct TXpDrawArea {
  TXpTableArea Table;
};

}  // namespace wendrel::xslt
