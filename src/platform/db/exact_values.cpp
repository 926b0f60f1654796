#include "platform/db/exact_values.h"

#include <sql.h>
#include <sqlext.h>

namespace varnel::platform::db {

bool IsBinaryType(int sql_type) {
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
