#include "common/store/kokyaku_edit.h"

#include <array>
#include <iterator>
#include <memory>
#include <optional>

#include "common/db/mdb_connect.h"
#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "common/state/progress.h"
#include "platform/db/connection.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"
#include "platform/windows/message_pump.h"

namespace varnel {
namespace {

struct Mask {
  const char* column;
  const char* piece;
};

// In the order the columns are examined and written. 住所１ and 勤務先住所１
// end in a full-width one, the others in ordinary digits.
constexpr Mask kCustomerMasks[] = {
    {"郵便番号", " 郵便番号 = 'XXX-XXXX',"},
    {"住所１", " 住所１ = 'XXXXXXXXXX',"},
    {"住所2", " 住所2 = 'XXXXXXXXXX',"},
    {"住所3", " 住所3 = 'XXXXXXXXXX',"},
    {"電話番号", " 電話番号 = 'XXXX-XX-XXXX',"},
    {"誕生年", " 誕生年 = NULL,"},
    {"誕生月", " 誕生月 = NULL,"},
    {"誕生日", " 誕生日 = NULL,"},
    {"携帯番号", " 携帯番号 = 'XXX-XXXX-XXXX',"},
    {"FAX", " FAX = 'XXXX-XX-XXXX',"},
    {"勤務先名", " 勤務先名 = 'XXXXXXXXXX',"},
    {"勤務先部署", " 勤務先部署 = 'XXXXXXXXXX',"},
    {"勤務先役職", " 勤務先役職 = 'XXXXXXXXXX',"},
    {"勤務先郵便番号", " 勤務先郵便番号 = 'XXX-XXXX',"},
    {"勤務先住所１", " 勤務先住所１ = 'XXXXXXXXXX',"},
    {"勤務先住所2", " 勤務先住所2 = 'XXXXXXXXXX',"},
    {"勤務先住所3", " 勤務先住所3 = 'XXXXXXXXXX',"},
    {"勤務先電話番号", " 勤務先電話番号 = 'XXXX-XX-XXXX',"},
    {"勤務先FAX", " 勤務先FAX = 'XXXX-XX-XXXX',"},
    {"PCe_mailアドレス", " PCe_mailアドレス = 'user@example.com',"},
    {"携帯e_mailアドレス", " 携帯e_mailアドレス = 'user@example.com',"},
};

// The family columns after "家族" k, with the value each becomes.
constexpr Mask kFamilyMasks[] = {
    {"_氏名", " = 'XXXXXXXXXX',"},
    {"_生年月日_年", " = NULL,"},
    {"_生年月日_月", " = NULL,"},
    {"_生年月日_日", " = NULL,"},
};

struct FamilyColumn {
  std::string column;
  std::string piece;
};
using FamilyMember = std::array<FamilyColumn, std::size(kFamilyMasks)>;

// The family columns of members 1 to 4, spelled out once.
const std::array<FamilyMember, 4>& FamilyColumns() {
  static const std::array<FamilyMember, 4> members = [] {
    std::array<FamilyMember, 4> all;
    for (std::size_t k = 0; k < all.size(); ++k) {
      for (std::size_t i = 0; i < all[k].size(); ++i) {
        const std::string column = "家族" + std::to_string(k + 1) + kFamilyMasks[i].column;
        all[k][i] = {column, " " + column + kFamilyMasks[i].piece};
      }
    }
    return all;
  }();
  return members;
}

// The text a value adds to a statement; Null adds nothing.
std::string Text(const platform::Variant& value) {
  return value.IsNull() ? std::string() : value.ToText();
}

}  // namespace

std::string KokyakuUpdateStatement(const platform::db::Recordset& row) {
  std::string sql = "update 顧客マスタ SET";
  for (const Mask& mask : kCustomerMasks) {
    if (!row(mask.column).IsNull()) sql += mask.piece;
  }
  for (const FamilyMember& member : FamilyColumns()) {
    platform::DoEvents();
    for (const FamilyColumn& f : member) {
      if (!row(f.column).IsNull()) sql += f.piece;
    }
  }
  // The code goes in through the quoting helper, so a code holding an
  // apostrophe matches its own row and nothing else.
  const std::string code = SqlQuote(Text(row("顧客コード")));
  sql.append(" 顧客コード = '").append(code).append("'");
  sql.append(" WHERE 顧客コード='").append(code).append("'");
  return sql;
}

int KokyakuEdit(const platform::Variant& number) {
  // A second pass at once would only wait on the database and fail.
  std::optional<OperationLock> lock;
  try {
    lock.emplace("KokyakuEdit");
  } catch (...) {
    const platform::Error e = platform::CaughtError();
    // A wait the operator ended is no failure: the program says so itself.
    if (e.Number() != platform::kErrUserInterrupt) LogError("KokyakuEdit", e.Description());
    return 0;
  }
  std::unique_ptr<platform::db::Connection> cn;
  if (MdbConnect_pwd(cn, number) != -1) return -1;
  long in_transaction = 0;  // rows updated since the open transaction began
  try {
    platform::db::Recordset rs = cn->Execute("SELECT * FROM 顧客マスタ ;");
    Progress rows{ProgressStep::kRows, "KokyakuEdit", "", 0, rs.RecordCount()};
    ReportProgress(rows);
    while (!rs.Eof()) {
      platform::DoEvents();
      // A stop asked (Ctrl-C, SIGTERM) is taken between transactions: the
      // committed rows stay masked, the next pass masks the rest.
      if (in_transaction == 0 && platform::Interrupted()) {
        cn->Close();
        return 0;
      }
      const std::string sql = KokyakuUpdateStatement(rs);
      if (in_transaction == 0) cn->BeginTrans();
      ++in_transaction;
      cn->Execute(sql);
      if (in_transaction == kKokyakuRowsPerTransaction) {
        in_transaction = 0;
        cn->CommitTrans();
      }
      rs.MoveNext();
      ++rows.done;
      ReportProgress(rows);
    }
    if (in_transaction > 0) {
      in_transaction = 0;
      cn->CommitTrans();
    }
    cn->Close();
    return -1;
  } catch (...) {
    platform::Error e = platform::CaughtError();
    // Rows updated before the failing statement stay updated.
    if (in_transaction > 0) {
      try {
        cn->CommitTrans();
      } catch (...) {
      }
    }
    LogError("KokyakuEdit", e.Description());
    return 0;
  }
}

}  // namespace varnel
