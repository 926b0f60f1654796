// The PC's row of the version-management table: the login to its catalog on
// the central server, and the condition that finds the row by store code and
// by the computer or user name.
#pragma once

#include <string>

namespace varnel {

inline constexpr char kVerUpCatalog[] = "バージョンアップ管理";

// SqlConnect on SqlAddress with the login "VerUpID", its password setting and
// the version-management catalog; SqlConnect's result (-1, logged, when the
// credentials file cannot be read).
int VerUpConnect();

// " WHERE 店舗コード='<KaiinNo>' and (ホスト名='<PcNameGet>' or
// ホスト名='<LoginNm>')", the names read anew (computer name first). Every
// value is quoted, so a name holding an apostrophe matches its own row.
std::string VerUpRowCondition();

}  // namespace varnel
