/*
 * Shared JSON helpers: a strict whole-number parse that falls back to null, and the code-and-text
 * pair used for states.
 */
#include "varnel/json_values.h"

#include <charconv>
#include <cstdint>

namespace varnel::cli {

nlohmann::ordered_json WholeNumberOrNull(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Null unless the whole text is a base-10 int64, so "", " 5", "5x" and a value out of range all
  // give null.
  if (text.empty() || stop != end || error != std::errc()) return nullptr;
  return value;
}

nlohmann::ordered_json StateJson(std::string_view code, std::string_view text) {
  return {{"code", code}, {"text", text}};
}

}  // namespace varnel::cli
