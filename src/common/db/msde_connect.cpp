#include "common/db/msde_connect.h"

#include <string>
#include <string_view>

#include "common/db/in_store_connection.h"
#include "common/db/store_variable_query.h"
#include "common/log/log.h"
#include "common/startup/startup_progress.h"
#include "common/state/state.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"
#include "platform/text/utf8.h"

namespace varnel {
namespace {

using platform::Variant;
using platform::db::Recordset;

constexpr int kRetryLimit = 10;

// The texts the procedure stores, as strings: copying a string, unlike
// assigning a literal, gives GCC 12's optimiser no false overlap to warn of.
const std::string kOne = "1";
const std::string kZero = "0";
const std::string kTervin = "TERVIN";
const std::string kWandel = "WANDEL";
const std::string kMarkers[] = {"1", "2", "3", "4"};

// Thrown once the failure is logged: the procedure ends with -1.
struct Failed {};

struct GroupRule {
  std::size_t prefix;  // characters compared; 10 compares the whole number
  std::string_view digits;
  std::string_view group;
};

constexpr GroupRule kGroupRules[] = {
    {7, "0000120", "KAVU"},      {7, "0000080", "PALOS"},       {7, "0000117", "TOMINARE"},
    {7, "0000125", "SEBRI"},     {7, "0000127", "VENTOKA"},     {7, "0000131", "DARMO"},
    {10, "2222222222", "SEBRI"}, {10, "3333333333", "VENTOKA"}, {10, "0000000000", "PALOS"},
    {6, "000030", "FILUS"},      {7, "0000156", "VZ"},
};

bool MatchesRule(const std::string& member, const GroupRule& rule) {
  if (rule.prefix == 10) return member == rule.digits;
  return platform::Left(member, rule.prefix) == rule.digits;
}

bool FirstValueIs(const Recordset& rs, std::string_view text) {
  return rs.RecordCount() > 0 && rs("変数").Equals(text);
}

}  // namespace

Variant MsdeConnect() {
  CommonState& s = State();
  s.InStoreChecked = false;
  int retries = 0;
  std::string marker;
  std::string sql;

  // One statement of the procedure. A failed connection runs the same
  // statement again at once; any other error ends the procedure.
  auto run = [&](auto&& statement) {
    for (;;) {
      try {
        statement();
        return;
      } catch (...) {
        platform::Error e = platform::CaughtError();
        // A stop asked (Ctrl-C, SIGTERM) ends the attempts; the program says so.
        if (platform::Interrupted()) throw Failed{};
        if (e.Number() != platform::kEFail) {
          LogError("MsdeConnect", e.Description() + " " + sql + " " + marker);
          throw Failed{};
        }
        if (retries == kRetryLimit) {
          LogError("MsdeConnect", "DB接続ﾄﾗｲ失敗");
          throw Failed{};
        }
        ++retries;
        LogError("MsdeConnect", "DB接続ﾄﾗｲ " + std::to_string(retries) + " 回");
      }
    }
  };

  try {
    Recordset kanri;
    run([&] {
      sql = "select * from 管理テーブル";
      kanri = s.CnMdb.Execute(sql);
    });
    std::string member;
    run([&] { member = platform::FormatZeroPadded(Variant(kanri("会員番号").ToText()), 10); });

    s.GroupCode.clear();
    bool matched = false;
    for (const GroupRule& rule : kGroupRules) {
      if (MatchesRule(member, rule)) {
        s.GroupCode = std::string(rule.group);
        matched = true;
        break;
      }
    }

    Recordset rs;
    auto query = [&](std::string_view code_piece) {
      run([&] {
        sql = StoreVariableQuery(member, code_piece);
        rs = s.CnMdb.Execute(sql);
      });
    };
    if (!matched) {
      query(" AND コード='31001'");
      run([&] {
        if (FirstValueIs(rs, "tervin")) s.GroupCode = kTervin;
      });
      query(" AND コード='61005'");
      run([&] {
        if (FirstValueIs(rs, "1")) s.GroupCode = kWandel;
      });
    }
    query(" AND コード='90027'");
    run([&] {
      if (FirstValueIs(rs, "1")) s.Hensu90027Flg = kOne;
    });
    query(" AND コード='90014'");
    run([&] {
      if (FirstValueIs(rs, "1")) s.CtiFlg = kOne;
    });

    query(" AND コード='00004'");
    marker = kMarkers[0];
    s.SvDb.clear();
    run([&] {
      if (rs.RecordCount() > 0) {
        marker = kMarkers[1];
        const Variant& v = rs("変数");
        if (!v.IsNull() && !v.ToText().empty()) s.SvDb = v.ToText();
      }
    });
    marker = kMarkers[2];
    // The shop's kind is known now: with no in-store server the release
    // works on the local database.
    s.InStoreChecked = true;

    run([&] {
      if (s.CnMsde.State() == platform::db::adStateOpen) s.CnMsde.Close();
    });
    if (s.SvDb != "SVDB" && !s.SvDb.empty()) {
      run([&] {
        // The retry counter is shared by the call's statements: this is
        // attempt retries + 1 of at most kRetryLimit + 1.
        ReportStartupProgress({StartupStep::kInStoreConnect, retries + 1, kRetryLimit + 1});
        s.CnMsde.Open(InStoreConnectionString(s.SvDb), "", "", -1);
      });
      run([&] { s.CnMsde.SetCursorLocation(platform::db::adUseClient); });
    }
    marker = kMarkers[3];

    run([&] { s.NewTaxRate = kanri("新消費税率").ToInt16(); });
    run([&] { s.OldTaxRate = kanri("旧消費税率").ToInt16(); });
    run([&] { s.NewTaxStart = kanri("新消費税開始日").ToDate(); });
    run([&] { s.MarumeKbn = kanri("丸め区分").ToInt16(); });
    s.HasuKbn.clear();
    run([&] {
      const Variant& v = kanri("端数処理区分");
      if (!v.IsNull()) s.HasuKbn = v.ToText();
    });
  } catch (const Failed&) {
    return Variant(-1);
  }

  // A probe: the second management table may be missing, which is no error.
  try {
    s.CnMdb.Execute(std::string(" SELECT") + " *" + " FROM Borkel2管理" + " ;");
    s.Kanri2Flg = kOne;
  } catch (...) {
    s.Kanri2Flg = kZero;
  }
  return Variant(0);
}

}  // namespace varnel
