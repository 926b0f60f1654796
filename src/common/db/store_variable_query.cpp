/*
 * Only the member number is quoted. code_piece is appended as given, so callers pass fixed texts.
 */
#include "common/db/store_variable_query.h"

#include "common/db/sql_quote.h"

namespace varnel {

std::string StoreVariableQuery(const std::string& member, std::string_view code_piece) {
  return std::string(" SELECT ") + " 変数" + " FROM 変数テーブル" + " WHERE 会員番号='" +
         SqlQuote(member) + "'" + std::string(code_piece) + " ;";
}

}  // namespace varnel
