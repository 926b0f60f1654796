/*
 * Converts a record-set Variant into the ExactValue that is bound back to the database, and sorts
 * ODBC SQL type codes into the binary, integer, real and character groups. Dates become text
 * through a local formatter.
 */
#include "platform/db/exact_values.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <type_traits>

namespace varnel::platform::db {
namespace {

// Whole seconds go through Split and snprintf. A non-zero fraction is added as seven zero-padded
// digits of its ticks, with trailing zeros dropped. For example, 1234500 ticks give ".12345", and
// a whole second gets no dot.
std::string DateText(PreciseDateTime t) {
  const auto whole = std::chrono::floor<std::chrono::seconds>(t);
  const CivilTime c = Split(whole);
  char text[48];
  int n = std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", c.year, c.month, c.day,
                        c.hour, c.minute, c.second);
  std::string out(text, static_cast<std::size_t>(n));
  if (const auto ticks = (t - whole).count(); ticks != 0) {
    std::snprintf(text, sizeof text, ".%07lld", static_cast<long long>(ticks));
    out += text;
    // Ticks are non-zero here, so some digit is not '0' and the dot is never erased.
    out.erase(out.find_last_not_of('0') + 1);
  }
  return out;
}

}  // namespace

ExactValue ExactValueOf(const Variant& value) {
  return value.Visit([](const auto& v) -> ExactValue {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, bool>) {
      return std::int64_t{v ? 1 : 0};
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                         std::is_same_v<T, std::string>) {
      return v;
    } else if constexpr (std::is_same_v<T, PreciseDateTime>) {
      return DateText(v);
    } else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, Decimal>) {
      return v.ToText();
    } else {
      return std::monostate{};  // Empty and Null
    }
  });
}

bool IsBinaryType(int sql_type) {
  // Each group compares only against the standard ODBC codes, so driver-specific type codes fall
  // in no group.
  return sql_type == SQL_BINARY || sql_type == SQL_VARBINARY || sql_type == SQL_LONGVARBINARY;
}

bool IsIntegerType(int sql_type) {
  return sql_type == SQL_INTEGER || sql_type == SQL_SMALLINT || sql_type == SQL_TINYINT ||
         sql_type == SQL_BIGINT || sql_type == SQL_BIT;
}

bool IsRealType(int sql_type) {
  return sql_type == SQL_REAL || sql_type == SQL_FLOAT || sql_type == SQL_DOUBLE;
}

bool IsCharacterType(int sql_type) {
  return sql_type == SQL_CHAR || sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR ||
         sql_type == SQL_WCHAR || sql_type == SQL_WVARCHAR || sql_type == SQL_WLONGVARCHAR;
}

}  // namespace varnel::platform::db
