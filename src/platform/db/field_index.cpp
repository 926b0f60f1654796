#include "platform/db/field_index.h"

#include <cstring>

#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

// Eight bytes with their ASCII capitals made small, all at once.
std::uint64_t LowerAscii8(std::uint64_t x) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = x & ~kHigh;
  const std::uint64_t from_a = low7 + 0x3f3f3f3f3f3f3f3full;  // high bit set from 'A' on
  const std::uint64_t past_z = low7 + 0x2525252525252525ull;  // high bit set past 'Z'
  const std::uint64_t upper = (from_a ^ past_z) & ~x & kHigh;
  return x | (upper >> 2);
}

// A hash of the name with ASCII letters folded to small, eight bytes a step,
// so that names equal without regard to case hash alike.
std::uint64_t HashNoCase(std::string_view name) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, name.data() + i, 8);
    h = (h ^ LowerAscii8(chunk)) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  if (i < name.size()) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, name.data() + i, name.size() - i);
    h = (h ^ LowerAscii8(chunk)) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
  }
  return h;
}

bool SameName(std::string_view a, std::string_view b) { return a == b || EqualsNoCase(a, b); }

}  // namespace

FieldIndex::FieldIndex(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::size_t size = 4;
  while (size < names.size() * 2) size *= 2;
  slots_.assign(size, Slot{});
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint64_t hash = HashNoCase(names[i]);
    std::size_t at = hash & mask;
    bool taken = false;
    while (slots_[at].position != 0) {
      // A later field of a name already there is never found, as in a walk
      // that stops at the first match.
      if (slots_[at].hash == hash && SameName(names[slots_[at].position - 1], names[i])) {
        taken = true;
        break;
      }
      at = (at + 1) & mask;
    }
    if (!taken) slots_[at] = Slot{hash, static_cast<std::uint32_t>(i + 1)};
  }
}

std::size_t FieldIndex::Find(const std::vector<std::string>& names, std::string_view name) const {
  if (slots_.empty()) return npos;
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hash = HashNoCase(name);
  for (std::size_t at = hash & mask; slots_[at].position != 0; at = (at + 1) & mask) {
    const std::size_t i = slots_[at].position - 1;
    if (slots_[at].hash == hash && SameName(names[i], name)) return i;
  }
  return npos;
}

}  // namespace varnel::platform::db
