// Tables of the central SQL Server in catalogs of the SQL Server double,
// typed as the central server has them.
#pragma once

#include <filesystem>

namespace varnel::testing {

// The central login's catalog "認証": T_DB管理 (店舗コード char(10),
// サーバID, DB名, ID, PASSWORD), T_サーバ管理 (サーバID, サーバ名) and
// T_ポート管理 (FTPPORT int, FTPID, FTPPASSWORD), empty.
void CreateNinsyoTables(const std::filesystem::path& catalog);

// The error logger's ログテーブル: TEN_CODE char(6), TEN_NAME, LOG_TIME
// datetime and LOG_MES nvarchar(max), empty.
void CreateLogTable(const std::filesystem::path& catalog);

}  // namespace varnel::testing
