/*
 * Appends record-set values cell by cell to a byte buffer and seals each full run of kRowsPerBlock
 * rows into an exactly sized block. EndRow records each row's offset and seals when a block is
 * full. Locate finds a row's block from its number and walks the cells with Skip, and Decode
 * rebuilds one Variant from a cell. Values must be added in column order, and Finish comes after
 * the last row.
 */
#include "platform/db/packed_rows.h"

#include <cstring>
#include <type_traits>

namespace varnel::platform::db {
namespace {

// The kind byte that leads each cell. kNull, kFalse, kTrue and kEmpty carry no bytes after it.
enum Kind : unsigned char {
  kNull,
  kFalse,
  kTrue,
  kInteger,
  kDouble,
  kDate,
  kText,
  kEmpty,
  kCurrency,
  kDecimal
};

// A date is its whole seconds and then the ticks of its fraction, so that
// one without a fraction costs a byte more than its seconds.
constexpr std::int64_t kTicksPerSecond = Ticks::period::den;

// Whole numbers are stored zigzagged, so that small negative ones stay short.
std::uint64_t Zigzag(std::int64_t v) {
  // The sign moves to the low bit: -1 becomes 1, 1 becomes 2, and -2 becomes 3.
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

std::int64_t Unzigzag(std::uint64_t u) {
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Reads seven bits per byte, low group first, until a byte without its high bit, and leaves p just
// after that byte. For example, 0xAC 0x02 reads as 300.
std::uint64_t ReadVarint(const unsigned char*& p) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = *p++;
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// The cell after the one at `p`.
const unsigned char* Skip(const unsigned char* p) {
  // Each case must match the bytes its Add method writes; otherwise Locate misplaces every later
  // cell of the row.
  switch (*p++) {
    case kInteger:
    case kCurrency:
      ReadVarint(p);
      return p;
    case kDate:
      ReadVarint(p);
      ReadVarint(p);
      return p;
    case kDecimal: {
      const std::uint64_t length = ReadVarint(p);
      return p + length;
    }
    case kDouble:
      return p + sizeof(double);
    case kText: {
      const std::uint64_t length = ReadVarint(p);
      return p + length;
    }
    default:
      return p;
  }
}

}  // namespace

// Writes the low seven bits first and sets the high bit on every byte but the last, so 300 becomes
// 0xAC 0x02.
void PackedRows::PutVarint(std::uint64_t value) {
  while (value >= 0x80) {
    open_.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  open_.push_back(static_cast<char>(value));
}

void PackedRows::AddNull() { open_.push_back(static_cast<char>(kNull)); }

void PackedRows::AddBoolean(bool value) {
  open_.push_back(static_cast<char>(value ? kTrue : kFalse));
}

void PackedRows::AddInteger(std::int64_t value) {
  open_.push_back(static_cast<char>(kInteger));
  PutVarint(Zigzag(value));
}

void PackedRows::AddDouble(double value) {
  open_.push_back(static_cast<char>(kDouble));
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  open_.append(bytes, sizeof bytes);
}

void PackedRows::AddDate(PreciseDateTime value) {
  // Floor keeps the fraction non-negative even before the epoch, so it needs no zigzag. Half a
  // second before the epoch is stored as -1 second plus half a second of ticks.
  const auto whole = std::chrono::floor<std::chrono::seconds>(value);
  open_.push_back(static_cast<char>(kDate));
  PutVarint(Zigzag(whole.time_since_epoch().count()));
  PutVarint(static_cast<std::uint64_t>((value - whole).count()));
}

void PackedRows::AddCurrency(Currency value) {
  open_.push_back(static_cast<char>(kCurrency));
  PutVarint(Zigzag(value.Raw()));
}

void PackedRows::AddDecimal(const Decimal& value) {
  // Kept as its text: exact, and rarer than any other kind.
  const std::string text = value.ToText();
  open_.push_back(static_cast<char>(kDecimal));
  PutVarint(text.size());
  open_.append(text);
}

void PackedRows::AddText(std::string_view value) {
  open_.push_back(static_cast<char>(kText));
  PutVarint(value.size());
  open_.append(value);
}

void PackedRows::Add(const Variant& value) {
  value.Visit([this](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::monostate>) {
      open_.push_back(static_cast<char>(kEmpty));
    } else if constexpr (std::is_same_v<T, NullValue>) {
      AddNull();
    } else if constexpr (std::is_same_v<T, bool>) {
      AddBoolean(v);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      AddInteger(v);
    } else if constexpr (std::is_same_v<T, double>) {
      AddDouble(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      AddText(v);
    } else if constexpr (std::is_same_v<T, Currency>) {
      AddCurrency(v);
    } else if constexpr (std::is_same_v<T, Decimal>) {
      AddDecimal(v);
    } else {
      AddDate(v);
    }
  });
}

void PackedRows::EndRow() {
  // The offset is within open_, and it stays valid as the offset in the block that open_ is sealed
  // into.
  row_starts_.push_back(row_begin_);
  // After a seal, open_ is empty, so the next row begins at offset 0 of a new block.
  if (row_starts_.size() % kRowsPerBlock == 0) Seal();
  row_begin_ = open_.size();
}

void PackedRows::Seal() {
  Block block;
  block.size = open_.size();
  block.bytes = std::make_unique_for_overwrite<unsigned char[]>(block.size);
  std::memcpy(block.bytes.get(), open_.data(), block.size);
  blocks_.push_back(std::move(block));
  open_.clear();
}

void PackedRows::Finish() {
  // Seals a partial last block. When the row count is a multiple of kRowsPerBlock, EndRow has
  // already sealed it, and a second call finds nothing to seal.
  if (row_starts_.size() > blocks_.size() * kRowsPerBlock) Seal();
  row_begin_ = 0;
  std::string().swap(open_);
  blocks_.shrink_to_fit();
  row_starts_.shrink_to_fit();
}

const unsigned char* PackedRows::BlockBytes(std::size_t block) const {
  // The block after the sealed ones is the one still being filled, so it is read from open_.
  return block < blocks_.size() ? blocks_[block].bytes.get()
                                : reinterpret_cast<const unsigned char*>(open_.data());
}

void PackedRows::Locate(std::size_t row, std::vector<const unsigned char*>& cells) const {
  cells.resize(columns_);
  // Rows are sealed in exact groups of kRowsPerBlock, so row / kRowsPerBlock picks the block. For
  // example, row 2500 is in block 2 at its recorded offset.
  const unsigned char* p = BlockBytes(row / kRowsPerBlock) + row_starts_[row];
  for (std::size_t c = 0; c < columns_; ++c) {
    cells[c] = p;
    p = Skip(p);
  }
}

void PackedRows::Decode(const unsigned char* cell, Variant& out) {
  const unsigned char* p = cell + 1;
  switch (*cell) {
    case kNull:
      out = Variant::Null();
      break;
    case kFalse:
    case kTrue:
      out = Variant(*cell == kTrue);
      break;
    case kInteger:
      out = Variant(static_cast<long long>(Unzigzag(ReadVarint(p))));
      break;
    case kDouble: {
      double d;
      std::memcpy(&d, p, sizeof d);
      out = Variant(d);
      break;
    }
    case kDate: {
      const std::int64_t seconds = Unzigzag(ReadVarint(p));
      const auto fraction = static_cast<std::int64_t>(ReadVarint(p));
      // Rebuilds the ticks from the whole seconds and the fraction that AddDate split them into.
      out = Variant(PreciseDateTime(Ticks(seconds * kTicksPerSecond + fraction)));
      break;
    }
    case kCurrency:
      out = Variant(Currency::FromRaw(Unzigzag(ReadVarint(p))));
      break;
    case kDecimal: {
      const std::uint64_t length = ReadVarint(p);
      // Parses the text that AddDecimal wrote with ToText.
      out = Variant(*Decimal::Parse(std::string_view(reinterpret_cast<const char*>(p), length)));
      break;
    }
    case kText: {
      const std::uint64_t length = ReadVarint(p);
      out.AssignText(std::string_view(reinterpret_cast<const char*>(p), length));
      break;
    }
    default:
      // kEmpty lands here and becomes the empty Variant, which is how Add wrote it from
      // std::monostate.
      out = Variant();
      break;
  }
}

}  // namespace varnel::platform::db
