#include "platform/db/exact_binding.h"

#include <sqlext.h>

#include <algorithm>

#include "platform/db/odbc_error.h"
#include "platform/runtime/error.h"

namespace varnel::platform::db {
namespace {

struct Binding {
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLULEN size = 1;
  SQLSMALLINT digits = 0;
  SQLPOINTER data = nullptr;
  SQLLEN length = SQL_NULL_DATA;
};

SQLULEN AtLeast(std::uint64_t column_size, std::size_t length) {
  return static_cast<SQLULEN>(std::max<std::uint64_t>({column_size, length, 1}));
}

// A text goes in as the column's own type, which keeps the digits of money
// and the fractions of a date; in a numeric column (where SQLite let a text
// stand) it goes in as plain text. So does a date finer than milliseconds
// (datetime2(4) to (7)): the driver sends a date parameter in milliseconds,
// and the server reads such a text, in the one form it reads alike in every
// language, to the last digit.
SQLSMALLINT TextType(const ColumnInfo& column) {
  if (IsBinaryType(column.sql_type) || IsIntegerType(column.sql_type) ||
      IsRealType(column.sql_type) || column.sql_type == 0) {
    return SQL_VARCHAR;
  }
  if ((column.sql_type == SQL_TYPE_TIMESTAMP || column.sql_type == SQL_TIMESTAMP) &&
      column.digits > 3) {
    return SQL_VARCHAR;
  }
  return static_cast<SQLSMALLINT>(column.sql_type);
}

struct MakeBinding {
  const ColumnInfo& column;

  Binding operator()(const std::monostate&) const {
    Binding b;
    b.c_type = IsBinaryType(column.sql_type) ? SQL_C_BINARY : SQL_C_CHAR;
    b.sql_type = column.sql_type != 0 ? static_cast<SQLSMALLINT>(column.sql_type) : SQL_VARCHAR;
    b.size = AtLeast(column.size, 1);
    b.digits = static_cast<SQLSMALLINT>(column.digits);
    return b;
  }
  Binding operator()(const std::int64_t& i) const {
    Binding b;
    b.c_type = SQL_C_SBIGINT;
    b.sql_type =
        IsIntegerType(column.sql_type) ? static_cast<SQLSMALLINT>(column.sql_type) : SQL_BIGINT;
    b.size = AtLeast(column.size, 1);
    b.data = const_cast<std::int64_t*>(&i);
    b.length = sizeof i;
    return b;
  }
  Binding operator()(const double& d) const {
    Binding b;
    b.c_type = SQL_C_DOUBLE;
    b.sql_type =
        IsRealType(column.sql_type) ? static_cast<SQLSMALLINT>(column.sql_type) : SQL_DOUBLE;
    b.size = AtLeast(column.size, 1);
    b.data = const_cast<double*>(&d);
    b.length = sizeof d;
    return b;
  }
  Binding operator()(const std::string& text) const {
    Binding b;
    b.c_type = SQL_C_CHAR;
    b.sql_type = TextType(column);
    bool sized_by_column = !IsCharacterType(b.sql_type) && b.sql_type != SQL_VARCHAR;
    b.size = sized_by_column ? AtLeast(column.size, 1) : AtLeast(0, text.size());
    b.digits = sized_by_column ? static_cast<SQLSMALLINT>(column.digits) : 0;
    b.data = const_cast<char*>(text.data());
    b.length = static_cast<SQLLEN>(text.size());
    return b;
  }
  Binding operator()(const Bytes& bytes) const {
    Binding b;
    b.c_type = SQL_C_BINARY;
    b.sql_type =
        IsBinaryType(column.sql_type) ? static_cast<SQLSMALLINT>(column.sql_type) : SQL_VARBINARY;
    b.size = AtLeast(0, bytes.data.size());
    b.data = const_cast<char*>(bytes.data.data());
    b.length = static_cast<SQLLEN>(bytes.data.size());
    return b;
  }
};

}  // namespace

void BindExact(SQLHSTMT statement, const std::vector<ColumnInfo>& columns,
               const std::vector<ExactValue>& values, std::vector<SQLLEN>& lengths,
               const std::vector<std::string>& secrets) {
  if (columns.size() != values.size()) Raise(kErrInvalidCall);
  lengths.assign(values.size(), 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    Binding b = std::visit(MakeBinding{columns[i]}, values[i]);
    lengths[i] = b.length;
    SQLLEN buffer_length = b.length > 0 ? b.length : 0;
    SQLRETURN rc =
        SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.c_type,
                         b.sql_type, b.size, b.digits, b.data, buffer_length, &lengths[i]);
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
  }
}

}  // namespace varnel::platform::db
