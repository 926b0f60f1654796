/*
 * Creates, fills and reads the version table in a SQLite catalog file, and reads this machine's
 * host and user names from the system's tools.
 */
#include "support/version_table_fixture.h"

#include "support/child_process.h"
#include "support/odbc_fixture.h"

namespace varnel::testing {
namespace {

// Text up to the first newline, or all of it when there is none.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Wraps text in single quotes and doubles each quote inside, so O'Neil becomes 'O''Neil'.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

}  // namespace

std::string MachineHostName() { return FirstLine(CommandOutput({"uname", "-n"})); }

std::string MachineUserName() { return FirstLine(CommandOutput({"id", "-un"})); }

void CreateVersionTable(const std::filesystem::path& catalog) {
  // The flags are text: the update compares three of them as text and the
  // BorkelCTI flag as a number (" 1" updates).
  SqliteExec(catalog,
             "create table バージョン管理テーブル (店舗コード char(10), ホスト名 varchar(64),"
             " FtpHost varchar(64), FtpUser varchar(32), FTpPsw varchar(32),"
             " CSVerFLG1 varchar(10), CSVerFLG2 varchar(10), CSVerFLG3 varchar(10),"
             " CTIFLG varchar(10), CSVer1 varchar(20), CSVer2 varchar(20), CSVer3 varchar(20),"
             " CTI varchar(20), CSVer1_更新日 datetime, CSVer2_更新日 datetime,"
             " CSVer3_更新日 datetime, CTI_更新日 datetime, Tervin_更新日 datetime);");
}

void InsertVersionRow(const std::filesystem::path& catalog, const Columns& columns) {
  std::string names, values;
  // Names and values are joined in the given order. Values go in as written, so each must already
  // be an SQL literal.
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    values += (values.empty() ? "" : ", ") + value;
  }
  SqliteExec(catalog,
             "insert into バージョン管理テーブル (" + names + ") values (" + values + ");");
}

std::vector<std::string> VersionColumn(const std::filesystem::path& catalog,
                                       const std::string& column, const std::string& store,
                                       const std::string& host) {
  std::vector<std::string> values;
  // Store and host are quoted with Literal. Ordering by rowid gives the rows in insertion order,
  // and only the first column of each row is kept.
  for (const auto& row : SqliteQuery(
           catalog, "select " + column + " from バージョン管理テーブル where 店舗コード=" +
                        Literal(store) + " and ホスト名=" + Literal(host) + " order by rowid")) {
    values.push_back(row.at(0));
  }
  return values;
}

}  // namespace varnel::testing
