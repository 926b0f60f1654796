#include "platform/db/result_fetch.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/db/odbc_error.h"
#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"
#include "platform/text/decimal.h"
#include "platform/text/regional.h"

namespace varnel::platform::db {
namespace {

// The kind of Variant a column's values become, as ADO reads them: money as
// Currency, decimal and numeric as Decimal, a 4-byte real as the Single it is.
enum class ColumnKind { Integer, Boolean, Single, Real, Currency, Decimal, Date, Text, ByForm };

// Bound buffers of one block of rows stay near this size, whatever the width
// of a row.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kMaxBlockRows = 512;
// A column wider than this as text is read value by value.
constexpr SQLLEN kMaxBoundWidth = 32 * 1024;
// Where a too long value is read again whole, the bound buffer only needs to
// hold the usual ones.
constexpr SQLLEN kRereadWidth = 256;

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
  SQLLEN width = 0;  // bytes the value's text can take, its NUL included; 0: no bound
  // Set when bound: the block's buffer (rows * width bytes) and indicators.
  std::vector<char> buffer;
  std::vector<SQLLEN> indicators;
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
      return ColumnKind::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnKind::Real;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ColumnKind::Decimal;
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

// The most bytes the text form (SQL_C_CHAR, UTF-8) of a value of the column
// can take, NUL included; 0 when there is no useful bound.
SQLLEN TextWidth(SQLSMALLINT type, SQLULEN size, SQLLEN display) {
  const auto bounded = [](SQLULEN n) { return n > 0 && n <= SQLULEN{kMaxBoundWidth}; };
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      // A character of the server's code page or of UTF-16 is at most three
      // bytes of UTF-8 (a pair of UTF-16 units is four).
      return bounded(size) ? static_cast<SQLLEN>(3 * size + 1) : 0;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return bounded(size) ? static_cast<SQLLEN>(2 * size + 8) : 0;  // hexadecimal digits
    default: {
      // Numbers, dates, times and GUIDs: room beyond the display size for a
      // driver's own spelling (exponents, fractions of a second).
      if (KindOf(type) == ColumnKind::Text && type != SQL_GUID) return 0;
      const SQLLEN n = std::max<SQLLEN>(display, static_cast<SQLLEN>(std::min<SQLULEN>(size, 64)));
      return n > 0 && n <= kMaxBoundWidth ? n + 32 : 0;
    }
  }
}

// True when the column's type is one of money: the driver describes money as
// a decimal of four places, and only the type's name tells it apart.
bool IsMoney(SQLHSTMT statement, SQLUSMALLINT number) {
  char name[32] = "";
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLColAttribute(statement, number, SQL_DESC_TYPE_NAME, name, sizeof name,
                                     &length, nullptr))) {
    return false;
  }
  const std::string_view type(
      name, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof name - 1));
  return EqualsNoCase(type, "money") || EqualsNoCase(type, "smallmoney") ||
         EqualsNoCase(type, "currency");
}

// True when the column is computed, not read from a table.
bool OfNoTable(SQLHSTMT statement, SQLUSMALLINT number) {
  char table[8] = "";
  SQLSMALLINT length = 0;
  return SQL_SUCCEEDED(SQLColAttribute(statement, number, SQL_DESC_TABLE_NAME, table, sizeof table,
                                       &length, nullptr)) &&
         length == 0;
}

std::vector<Column> DescribeColumns(SQLHSTMT statement, SQLSMALLINT count,
                                    const FetchTraits& traits,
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
    SQLLEN display = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(statement, static_cast<SQLUSMALLINT>(i),
                                       SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display))) {
      display = 0;
    }
    Column& c = columns[static_cast<std::size_t>(i - 1)];
    c.name = std::move(name);
    c.kind = KindOf(type);
    if (traits.computed_as_text && type == SQL_VARCHAR &&
        OfNoTable(statement, static_cast<SQLUSMALLINT>(i))) {
      c.kind = ColumnKind::ByForm;
    } else if (c.kind == ColumnKind::Decimal && IsMoney(statement, static_cast<SQLUSMALLINT>(i))) {
      c.kind = ColumnKind::Currency;
    }
    c.width = TextWidth(type, size, display);
  }
  return columns;
}

template <typename T>
bool ParseAll(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Digits with no leading zero, after an optional minus: how SQLite writes a
// whole number, so that a text such as "007" stays text.
bool IsPlainWhole(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty() || (text.front() == '0' && text.size() > 1)) return false;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// How SQLite writes a real number: a whole part as above, a point and digits
// that end in no zero but a lone one, perhaps an exponent ("2.0", "0.25",
// "1.0e+20"); "1.50" stays text.
bool IsPlainReal(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || !IsPlainWhole(text.substr(0, point))) return false;
  std::string_view rest = text.substr(point + 1);
  const std::size_t e = rest.find('e');
  std::string_view fraction = rest.substr(0, e), exponent;
  if (e != std::string_view::npos) {
    exponent = rest.substr(e + 1);
    if (exponent.size() < 2 || (exponent.front() != '+' && exponent.front() != '-')) return false;
    exponent.remove_prefix(1);
  }
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(fraction) && (fraction == "0" || fraction.back() != '0') &&
         (e == std::string_view::npos || digits(exponent));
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
    case ColumnKind::Single: {
      // The shortest decimal that reads back as the same 4-byte value: 0.1,
      // not the 0.100000001 a driver writes.
      float f = 0;
      char shortest[32];
      if (ParseAll(text, f)) {
        auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, f);
        double d = 0;
        if (ec == std::errc() && ParseAll(std::string_view(shortest, end), d)) {
          return values.AddDouble(d);
        }
      }
      break;
    }
    case ColumnKind::Real: {
      double d = 0;
      if (ParseAll(text, d)) return values.AddDouble(d);
      break;
    }
    case ColumnKind::Currency:
      if (auto d = Decimal::Parse(text)) {
        if (auto c = d->ToCurrency()) return values.AddCurrency(*c);
      }
      break;
    case ColumnKind::Decimal:
      // A value beyond Decimal (numeric(38) has more digits) stays its text,
      // every digit kept.
      if (auto d = Decimal::Parse(text)) return values.AddDecimal(*d);
      break;
    case ColumnKind::Date:
      if (auto t = ParsePreciseDateText(text)) return values.AddDate(*t);
      break;
    case ColumnKind::ByForm: {
      std::int64_t i = 0;
      double d = 0;
      if (IsPlainWhole(text) && ParseAll(text, i)) return values.AddInteger(i);
      if (IsPlainReal(text) && ParseAll(text, d)) return values.AddDouble(d);
      break;
    }
    case ColumnKind::Text:
      break;
  }
  values.AddText(text);
}

// Reads the current row's value of a column whole through SQLGetData, in
// pieces of the buffer's size; false for Null.
bool GetWhole(SQLHSTMT statement, SQLUSMALLINT number, std::string& buffer, std::string& value,
              const std::vector<std::string>& secrets) {
  value.clear();
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement, number, SQL_C_CHAR, buffer.data(),
                              static_cast<SQLLEN>(buffer.size()), &indicator);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
    if (indicator == SQL_NULL_DATA) return false;
    // A long value comes in pieces, each but the last filling the buffer.
    bool more = rc == SQL_SUCCESS_WITH_INFO &&
                (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(buffer.size()));
    std::size_t piece = more ? buffer.size() - 1 : static_cast<std::size_t>(indicator);
    value.append(buffer.data(), piece);
    if (!more) return true;
  }
}

// Which columns are bound, how wide their buffers are, and how many rows a
// block holds. A bound value longer than its buffer is read again whole with
// SQLGetData, which needs a block of one row and a driver that allows it on
// bound columns; without that, only columns whose width the driver keeps to
// are bound. Without SQL_GD_ANY_COLUMN the columns read value by value must
// all come after the bound ones.
std::size_t PlanBinding(std::vector<Column>& columns, const FetchTraits& traits) {
  const bool reread = (traits.getdata & SQL_GD_BOUND) != 0;
  const bool any_column = (traits.getdata & SQL_GD_ANY_COLUMN) != 0;
  bool unbound_seen = false;
  for (Column& c : columns) {
    if (reread && !traits.widths_hold) {
      c.width = c.width > 0 ? std::min(c.width, kRereadWidth) : kRereadWidth;
    } else if (!traits.widths_hold) {
      c.width = 0;
    }
    if (unbound_seen && !any_column) c.width = 0;
    if (c.width == 0) unbound_seen = true;
  }
  if (unbound_seen || !traits.widths_hold) return 1;
  std::size_t row_bytes = 0;
  for (const Column& c : columns) row_bytes += static_cast<std::size_t>(c.width) + sizeof(SQLLEN);
  return std::clamp<std::size_t>(row_bytes > 0 ? kBlockBytes / row_bytes : 1, 1, kMaxBlockRows);
}

// Leaves the statement as it found it, without pointers into this function's
// buffers.
struct BindingsReset {
  SQLHSTMT statement;
  ~BindingsReset() {
    SQLFreeStmt(statement, SQL_UNBIND);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  }
};

[[noreturn]] void RaiseTruncated(const Column& column) {
  Raise(kErrCommand, kOdbcSource,
        "列 '" + column.name + "' の値が、列の定義より長い文字列で返されました。");
}

}  // namespace

FetchTraits DriverFetchTraits(SQLHDBC connection, bool widths_hold, bool computed_as_text) {
  FetchTraits traits;
  traits.widths_hold = widths_hold;
  traits.computed_as_text = computed_as_text;
  SQLUINTEGER getdata = 0;
  if (SQL_SUCCEEDED(
          SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &getdata, sizeof getdata, nullptr))) {
    traits.getdata = getdata;
  }
  return traits;
}

Recordset FetchResult(SQLHSTMT statement, const FetchTraits& traits,
                      const std::vector<std::string>& secrets) {
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count))) {
    RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
  }
  std::vector<Column> columns = DescribeColumns(statement, count, traits, secrets);
  std::size_t block_rows = PlanBinding(columns, traits);
  if (block_rows > 1) {
    SQLRETURN rc = SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(block_rows), 0);
    SQLULEN granted = 1;
    // A driver may settle for fewer rows (01S02); one that refuses fetches one.
    if (!SQL_SUCCEEDED(rc) ||
        !SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr))) {
      granted = 1;
    }
    block_rows = std::clamp<std::size_t>(granted, 1, block_rows);
  }
  SQLULEN fetched = 0;
  std::vector<SQLUSMALLINT> status(block_rows, SQL_ROW_SUCCESS);
  const BindingsReset reset{statement};
  if (block_rows > 1) {
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    Column& c = columns[i];
    if (c.width == 0) continue;
    c.buffer.resize(block_rows * static_cast<std::size_t>(c.width));
    c.indicators.resize(block_rows);
    if (!SQL_SUCCEEDED(SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                                  c.buffer.data(), c.width, c.indicators.data()))) {
      RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
    }
  }

  PackedRows values(columns.size());
  // Small on purpose: some drivers pad the whole buffer on every call.
  std::string piece(256, '\0');
  std::string whole;
  for (;;) {
    SQLRETURN rc = SQLFetch(statement);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
    const std::size_t rows = block_rows > 1 ? std::min<std::size_t>(fetched, block_rows) : 1;
    for (std::size_t r = 0; r < rows; ++r) {
      if (block_rows > 1) {
        if (status[r] == SQL_ROW_NOROW) continue;
        if (status[r] == SQL_ROW_ERROR) {
          RaiseDiagnostics(SQL_HANDLE_STMT, statement, secrets, false);
        }
      }
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        if (c.width > 0) {
          const SQLLEN indicator = c.indicators[r];
          if (indicator == SQL_NULL_DATA) {
            values.AddNull();
          } else if (indicator != SQL_NO_TOTAL && indicator < c.width) {
            AddValue(values, c,
                     std::string_view(c.buffer.data() + r * static_cast<std::size_t>(c.width),
                                      static_cast<std::size_t>(indicator)));
          } else if (block_rows == 1 && (traits.getdata & SQL_GD_BOUND) != 0) {
            // Longer than the buffer: read again from its start.
            if (GetWhole(statement, number, piece, whole, secrets)) {
              AddValue(values, c, whole);
            } else {
              values.AddNull();
            }
          } else {
            RaiseTruncated(c);
          }
        } else if (GetWhole(statement, number, piece, whole, secrets)) {
          AddValue(values, c, whole);
        } else {
          values.AddNull();
        }
      }
      values.EndRow();
    }
  }
  values.Finish();
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (Column& c : columns) names.push_back(std::move(c.name));
  return Recordset(std::move(names), std::move(values));
}

}  // namespace varnel::platform::db
