#include "platform/db/field_index.h"

#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

// FNV-1a over the name with ASCII letters folded to lower case, so that names
// equal without regard to case land in the same slot.
std::size_t HashNoCase(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
    h = (h ^ u) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

}  // namespace

FieldIndex::FieldIndex(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::size_t size = 4;
  while (size < names.size() * 2) size *= 2;
  slots_.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t slot = HashNoCase(names[i]) & mask;
    bool taken = false;
    while (slots_[slot] != 0) {
      // A later field of a name already there is never found, as in a walk
      // that stops at the first match.
      if (EqualsNoCase(names[slots_[slot] - 1], names[i])) {
        taken = true;
        break;
      }
      slot = (slot + 1) & mask;
    }
    if (!taken) slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

std::size_t FieldIndex::Find(const std::vector<std::string>& names, std::string_view name) const {
  if (slots_.empty()) return npos;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = HashNoCase(name) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t i = slots_[slot] - 1;
    if (EqualsNoCase(names[i], name)) return i;
  }
  return npos;
}

}  // namespace varnel::platform::db
