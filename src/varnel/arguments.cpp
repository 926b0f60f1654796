#include "varnel/arguments.h"

#include <charconv>

namespace varnel::cli {

CLI::Validator WholeNumber(std::int64_t least, std::int64_t most) {
  auto check = [least, most](std::string& text) -> std::string {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    const bool number = !text.empty() && stop == end && error != std::errc::invalid_argument;
    if (!number) return "'" + text + "' is not a whole number";
    if (error == std::errc::result_out_of_range || value < least || value > most) {
      std::string range = "must be a whole number of at least " + std::to_string(least);
      if (most != INT64_MAX) range += " and at most " + std::to_string(most);
      return range + ", not '" + text + "'";
    }
    return std::string();
  };
  return CLI::Validator(check, "", "whole number");
}

CLI::Validator OneOf(std::vector<std::string> values) {
  std::string listed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) listed += i + 1 == values.size() ? " or " : ", ";
    listed += values[i];
  }
  auto check = [values, listed](std::string& text) -> std::string {
    for (const std::string& value : values) {
      if (text == value) return std::string();
    }
    return "must be " + listed + ", not '" + text + "'";
  };
  std::string description = "{";
  for (std::size_t i = 0; i < values.size(); ++i) description += (i ? "," : "") + values[i];
  return CLI::Validator(check, description + "}", "one of");
}

}  // namespace varnel::cli
