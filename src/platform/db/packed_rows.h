// The values of a record set snapshot, packed: a row is a run of cells, each
// a kind byte followed by its bytes (whole numbers, money and dates as
// variable-length integers, texts and decimals by their length), so that a
// value costs little more than its data and no object of its own. Rows go
// into blocks of kRowsPerBlock rows, each allocated at its final size: the
// snapshot grows without moving what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/clock.h"
#include "platform/text/variant.h"

namespace varnel::platform::db {

class PackedRows {
 public:
  static constexpr std::size_t kRowsPerBlock = 1024;

  PackedRows() = default;
  explicit PackedRows(std::size_t columns) : columns_(columns) {}

  std::size_t columns() const { return columns_; }
  std::size_t rows() const { return row_starts_.size(); }

  // A row is appended one value per column, in column order, then ended.
  void AddNull();
  void AddBoolean(bool value);
  void AddInteger(std::int64_t value);
  void AddDouble(double value);
  void AddDate(PreciseDateTime value);
  void AddText(std::string_view value);
  void AddCurrency(Currency value);
  void AddDecimal(const Decimal& value);
  void Add(const Variant& value);
  void EndRow();
  // Called once the last row is in (again, harmlessly): gives back the room
  // kept for appending.
  void Finish();

  // Where each cell of `row` starts; `cells` gets one entry per column.
  void Locate(std::size_t row, std::vector<const unsigned char*>& cells) const;
  // The value of a cell found by Locate, written into `out` (a text reuses
  // the room `out` already has).
  static void Decode(const unsigned char* cell, Variant& out);

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
  };

  void PutVarint(std::uint64_t value);
  void Seal();  // moves the open block into blocks_, at its exact size
  const unsigned char* BlockBytes(std::size_t block) const;

  std::size_t columns_ = 0;
  std::vector<Block> blocks_;
  // The block being filled; sealed into blocks_ once it holds kRowsPerBlock rows.
  std::string open_;
  std::size_t row_begin_ = 0;            // where the row being appended starts in open_
  std::vector<std::size_t> row_starts_;  // offset of each row in its block
};

}  // namespace varnel::platform::db
