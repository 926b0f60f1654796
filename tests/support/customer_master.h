// The customer master 顧客マスタ as a shop's local database holds it: the
// key, the customer's name (never masked) and every column the masking pass
// examines, each with the value it is masked to (empty: set to Null).
// Header only, so that the benchmarks share it without the test library.
#pragma once

#include <string>
#include <vector>

namespace varnel::testing {

struct CustomerColumn {
  std::string name;
  std::string mask;  // empty: the column becomes Null
};

inline std::vector<CustomerColumn> CustomerMaskedColumns() {
  std::vector<CustomerColumn> columns = {
      {"郵便番号", "XXX-XXXX"},
      {"住所１", "XXXXXXXXXX"},
      {"住所2", "XXXXXXXXXX"},
      {"住所3", "XXXXXXXXXX"},
      {"電話番号", "XXXX-XX-XXXX"},
      {"誕生年", ""},
      {"誕生月", ""},
      {"誕生日", ""},
      {"携帯番号", "XXX-XXXX-XXXX"},
      {"FAX", "XXXX-XX-XXXX"},
      {"勤務先名", "XXXXXXXXXX"},
      {"勤務先部署", "XXXXXXXXXX"},
      {"勤務先役職", "XXXXXXXXXX"},
      {"勤務先郵便番号", "XXX-XXXX"},
      {"勤務先住所１", "XXXXXXXXXX"},
      {"勤務先住所2", "XXXXXXXXXX"},
      {"勤務先住所3", "XXXXXXXXXX"},
      {"勤務先電話番号", "XXXX-XX-XXXX"},
      {"勤務先FAX", "XXXX-XX-XXXX"},
      {"PCe_mailアドレス", "user@example.com"},
      {"携帯e_mailアドレス", "user@example.com"},
  };
  for (int k = 1; k <= 4; ++k) {
    const std::string family = "家族" + std::to_string(k);
    columns.push_back({family + "_氏名", "XXXXXXXXXX"});
    columns.push_back({family + "_生年月日_年", ""});
    columns.push_back({family + "_生年月日_月", ""});
    columns.push_back({family + "_生年月日_日", ""});
  }
  return columns;
}

// The table, without rows. Birth dates are numbers, everything else text.
inline std::string CustomerMasterTable() {
  std::string sql = "CREATE TABLE 顧客マスタ (顧客コード TEXT PRIMARY KEY, 氏名 TEXT";
  for (const CustomerColumn& c : CustomerMaskedColumns()) {
    sql += ", " + c.name + (c.mask.empty() ? " INTEGER" : " TEXT");
  }
  return sql + ");";
}

}  // namespace varnel::testing
