#include "platform/db/result_fetch.h"

#include <sqlext.h>

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/db/odbc_error.h"
#include "platform/text/regional.h"

namespace varnel::platform::db {
namespace {

enum class ColumnKind { Integer, Boolean, Real, Exact, Date, Text };

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  SQLSMALLINT scale = 0;
};

ColumnKind KindOf(SQLSMALLINT type) {
  switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
      return ColumnKind::Integer;
    case SQL_BIT:
      return ColumnKind::Boolean;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnKind::Real;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ColumnKind::Exact;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return ColumnKind::Date;
    default:
      return ColumnKind::Text;
  }
}

std::vector<Column> DescribeColumns(SQLHSTMT statement, SQLSMALLINT count,
                                    const std::vector<std::string>& secrets) {
  std::vector<Column> columns(static_cast<std::size_t>(count));
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    std::string name(256, '\0');
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeCol(
        statement, static_cast<SQLUSMALLINT>(i), reinterpret_cast<SQLCHAR*>(name.data()),
        static_cast<SQLSMALLINT>(name.size()), &name_length, &type, &size, &digits, &nullable);
    if (SQL_SUCCEEDED(rc) && name_length >= static_cast<SQLSMALLINT>(name.size())) {
      name.assign(static_cast<std::size_t>(name_length) + 1, '\0');
      rc = SQLDescribeCol(
          statement, static_cast<SQLUSMALLINT>(i), reinterpret_cast<SQLCHAR*>(name.data()),
          static_cast<SQLSMALLINT>(name.size()), &name_length, &type, &size, &digits, &nullable);
    }
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
    name.resize(static_cast<std::size_t>(name_length));
    Column& c = columns[static_cast<std::size_t>(i - 1)];
    c.name = std::move(name);
    c.kind = KindOf(type);
    c.scale = digits;
  }
  return columns;
}

template <typename T>
bool ParseAll(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The text of a value stored as the column's kind; a value the column's
// declared type does not fit (SQLite types loosely) stays text.
void AddValue(PackedRows& values, const Column& column, std::string_view text) {
  switch (column.kind) {
    case ColumnKind::Integer: {
      std::int64_t i = 0;
      if (ParseAll(text, i)) return values.AddInteger(i);
      double d = 0;
      if (ParseAll(text, d)) return values.AddDouble(d);
      break;
    }
    case ColumnKind::Boolean:
      if (text == "1") return values.AddBoolean(true);
      if (text == "0") return values.AddBoolean(false);
      break;
    case ColumnKind::Exact:
      if (column.scale == 0) {
        std::int64_t i = 0;
        if (ParseAll(text, i)) return values.AddInteger(i);
      }
      [[fallthrough]];
    case ColumnKind::Real: {
      double d = 0;
      if (ParseAll(text, d)) return values.AddDouble(d);
      break;
    }
    case ColumnKind::Date:
      if (auto t = ParseDateText(text)) return values.AddDate(*t);
      break;
    case ColumnKind::Text:
      break;
  }
  values.AddText(text);
}

}  // namespace

Recordset FetchResult(SQLHSTMT statement, const std::vector<std::string>& secrets) {
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) {
    RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
  }
  std::vector<Column> columns = DescribeColumns(statement, count, secrets);
  PackedRows values(columns.size());
  // Small on purpose: some drivers pad the whole buffer on every call.
  std::string buffer(256, '\0');
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      std::string value;
      bool is_null = false;
      for (;;) {
        SQLLEN indicator = 0;
        rc = SQLGetData(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffer.data(),
                        static_cast<SQLLEN>(buffer.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
        if (indicator == SQL_NULL_DATA) {
          is_null = true;
          break;
        }
        // A long value comes in pieces, each but the last filling the buffer.
        bool more = rc == SQL_SUCCESS_WITH_INFO &&
                    (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(buffer.size()));
        std::size_t piece = more ? buffer.size() - 1 : static_cast<std::size_t>(indicator);
        value.append(buffer.data(), piece);
        if (!more) break;
      }
      if (is_null) {
        values.AddNull();
      } else {
        AddValue(values, columns[c], value);
      }
    }
    values.EndRow();
  }
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (Column& c : columns) names.push_back(std::move(c.name));
  return Recordset(std::move(names), std::move(values));
}

}  // namespace varnel::platform::db
