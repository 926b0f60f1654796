// Values read from and written to a database without passing through the
// system's variants: each column with its ODBC type, each value in the form
// that puts it back unchanged (the journal of the float release).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/text/variant.h"

namespace varnel::platform::db {

// A column as the driver describes it.
struct ColumnInfo {
  std::string name;
  int sql_type = 0;        // ODBC SQL data type (SQL_TYPE_TIMESTAMP, SQL_WVARCHAR, ...)
  std::string type_name;   // the database's own name of the type ("datetime", "money")
  std::uint64_t size = 0;  // column size (characters, digits or bytes)
  int digits = 0;          // decimal digits (scale, fractions of a second)
  bool operator==(const ColumnInfo&) const = default;
};

struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// Null, a whole number, a real number, a text as the driver gives it (decimals,
// money, dates and times keep every digit of their text form) or binary data.
using ExactValue = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

struct ExactRows {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<ExactValue>> rows;
};

// The exact form of a value read through a record set, to put it back with
// bound parameters: money and decimals as every digit of their text, a date
// as "yyyy-mm-dd hh:mm:ss" with the digits of its fraction of a second, a
// truth value as 1 or 0, Empty as Null.
ExactValue ExactValueOf(const Variant& value);

// The ODBC type groups that decide how a value is read and bound.
bool IsBinaryType(int sql_type);
bool IsIntegerType(int sql_type);
bool IsRealType(int sql_type);
bool IsCharacterType(int sql_type);

}  // namespace varnel::platform::db
