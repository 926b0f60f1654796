// The query of one store variable as the in-store part of the start-up
// sends it.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// " SELECT  変数 FROM 変数テーブル WHERE 会員番号='<member>'" + `code_piece`
// (" AND コード='00004'") + " ;".
std::string StoreVariableQuery(const std::string& member, std::string_view code_piece);

}  // namespace varnel
