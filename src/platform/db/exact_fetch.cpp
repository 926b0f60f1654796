/*
 * Reads every row of an executed statement as ExactRows. FetchExact first describes each column,
 * then fetches rows one by one, reading each column whole through SQLGetData in pieces. Binary
 * columns become Bytes and Null becomes the empty alternative. Other columns stay text unless
 * FromText finds an integer or real column whose text parses completely. Any driver failure raises
 * the statement's diagnostics through Fail, passing the secrets on.
 */
#include "platform/db/exact_fetch.h"

#include <sqlext.h>

#include <charconv>
#include <optional>

#include "platform/db/odbc_error.h"

namespace varnel::platform::db {
namespace {

[[noreturn]] void Fail(SQLHSTMT statement, const std::vector<std::string>& secrets) {
  RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
}

std::string NameAttribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                          const std::vector<std::string>& secrets) {
  std::string text(128, '\0');
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLColAttribute(statement, column, field, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length, nullptr);
  // A longer name is truncated, with length giving its full size, so the buffer grows to length
  // plus the terminator and the attribute is read again.
  if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(text.size())) {
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    rc = SQLColAttribute(statement, column, field, text.data(),
                         static_cast<SQLSMALLINT>(text.size()), &length, nullptr);
  }
  if (!SQL_SUCCEEDED(rc)) Fail(statement, secrets);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

ColumnInfo Describe(SQLHSTMT statement, SQLUSMALLINT column,
                    const std::vector<std::string>& secrets) {
  ColumnInfo info;
  SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // Only type, size and digits are taken here; the names come through NameAttribute.
  if (!SQL_SUCCEEDED(SQLDescribeCol(statement, column, nullptr, 0, &name_length, &type, &size,
                                    &digits, &nullable))) {
    Fail(statement, secrets);
  }
  info.name = NameAttribute(statement, column, SQL_DESC_NAME, secrets);
  info.type_name = NameAttribute(statement, column, SQL_DESC_TYPE_NAME, secrets);
  info.sql_type = type;
  info.size = size;
  info.digits = digits;
  return info;
}

// The whole value of a column, read in pieces; nothing for Null.
std::optional<std::string> ReadWhole(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type,
                                     std::string& buffer, const std::vector<std::string>& secrets) {
  // Character data gives up one byte per piece to its NUL terminator; binary data gives up none.
  const std::size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  std::string value;
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, column, c_type, buffer.data(),
                              static_cast<SQLLEN>(buffer.size()), &indicator);
    // A call made after the value is fully read ends the loop with what was gathered.
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Fail(statement, secrets);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const std::size_t room = buffer.size() - terminator;
    // A piece counts as partial while the driver warns and the rest is unknown or larger than the
    // room. With the 4096-byte buffer and 10000 characters, the pieces appended are 4095, 4095 and
    // 1810.
    bool more = rc == SQL_SUCCESS_WITH_INFO &&
                (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room);
    value.append(buffer.data(), more ? room : static_cast<std::size_t>(indicator));
    if (!more) break;
  }
  return value;
}

template <typename T>
bool ParseAll(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // Empty text, a parse error, an out-of-range number or trailing characters all fail, so 12abc in
  // an integer column stays text.
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Numbers of a numeric column become numbers; a value the column's type does
// not fit (SQLite types loosely) stays the text it is.
ExactValue FromText(const ColumnInfo& column, std::string text) {
  if (IsIntegerType(column.sql_type)) {
    std::int64_t i = 0;
    if (ParseAll(text, i)) return i;
  } else if (IsRealType(column.sql_type)) {
    double d = 0;
    if (ParseAll(text, d)) return d;
  }
  return text;
}

}  // namespace

ExactRows FetchExact(SQLHSTMT statement, const std::vector<std::string>& secrets) {
  ExactRows result;
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) Fail(statement, secrets);
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    result.columns.push_back(Describe(statement, static_cast<SQLUSMALLINT>(c), secrets));
  }
  // One buffer serves every column of every row; ReadWhole copies out of it.
  std::string buffer(4096, '\0');
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Fail(statement, secrets);
    std::vector<ExactValue>& row = result.rows.emplace_back();
    row.reserve(result.columns.size());
    for (std::size_t c = 0; c < result.columns.size(); ++c) {
      const ColumnInfo& column = result.columns[c];
      // The column's described type, not each value, decides between binary and character reading.
      const bool binary = IsBinaryType(column.sql_type);
      std::optional<std::string> value =
          ReadWhole(statement, static_cast<SQLUSMALLINT>(c + 1), binary ? SQL_C_BINARY : SQL_C_CHAR,
                    buffer, secrets);
      if (!value) {
        row.emplace_back(std::monostate{});
      } else if (binary) {
        row.emplace_back(Bytes{std::move(*value)});
      } else {
        row.push_back(FromText(column, std::move(*value)));
      }
    }
  }
  return result;
}

}  // namespace varnel::platform::db
