/*
 * Builds CLI11 validators whose check returns an empty string when the value passes and otherwise
 * one sentence that quotes the value. WholeNumber reports a bad number apart from one out of
 * range; OneOf names every allowed value.
 */
#include "varnel/arguments.h"

#include <charconv>

#include "platform/text/translation.h"

namespace varnel::cli {

using platform::Format;
using platform::Tr;

CLI::Validator WholeNumber(std::int64_t least, std::int64_t most) {
  auto check = [least, most](std::string& text) -> std::string {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must parse, so "12x" is not a number; an out-of-range value still counts as a
    // number, so "99999999999999999999" gets the range sentence instead.
    const bool number = !text.empty() && stop == end && error != std::errc::invalid_argument;
    if (!number) return Format(Tr("'%s' is not a whole number"), text.c_str());
    if (error == std::errc::result_out_of_range || value < least || value > most) {
      const long long low = least, high = most;
      // A `most` of INT64_MAX means no upper bound, so the sentence names only the least value.
      if (most != INT64_MAX) {
        return Format(Tr("must be a whole number of at least %lld and at most %lld, not '%s'"), low,
                      high, text.c_str());
      }
      return Format(Tr("must be a whole number of at least %lld, not '%s'"), low, text.c_str());
    }
    return std::string();
  };
  return CLI::Validator(check, "", "whole number");
}

CLI::Validator OneOf(std::vector<std::string> values) {
  std::string listed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i == 0) {
      listed = values[i];
    } else {
      // Joins with commas and puts "or" before the last: {"a","b","c"} gives "a, b or c".
      listed = Format(i + 1 == values.size() ? Tr("%s or %s") : Tr("%s, %s"), listed.c_str(),
                      values[i].c_str());
    }
  }
  auto check = [values, listed](std::string& text) -> std::string {
    for (const std::string& value : values) {
      if (text == value) return std::string();
    }
    return Format(Tr("must be %s, not '%s'"), listed.c_str(), text.c_str());
  };
  std::string description = "{";
  // Gives "{a,b,c}" for the help.
  for (std::size_t i = 0; i < values.size(); ++i) description += (i ? "," : "") + values[i];
  return CLI::Validator(check, description + "}", "one of");
}

}  // namespace varnel::cli
