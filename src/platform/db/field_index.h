// Field names of a record set looked up without regard to ASCII case, through
// a table built once: a lookup hashes the name and compares it with the one
// name of that hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform::db {

class FieldIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  FieldIndex() = default;
  explicit FieldIndex(const std::vector<std::string>& names);

  // The position of the first field of that name in `names` (the list the
  // index was built from), or npos.
  std::size_t Find(const std::vector<std::string>& names, std::string_view name) const;

 private:
  // Open addressing; a slot holds the name's hash and its position plus
  // one, 0 when free.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t position = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace varnel::platform::db
