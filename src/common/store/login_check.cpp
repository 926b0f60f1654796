/*
 * Reads the store's server, database and logins from the authentication catalog into the outputs
 * and the common state. Head-office member numbers first get the head-office address as both SQL
 * addresses, in memory and in the settings file. SqlAddress is tried before SqlAddress2, and CnSql
 * is closed once the row is read or an error is caught.
 */
#include "common/store/login_check.h"

#include "common/db/sql_connect.h"
#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "config/credentials.h"
#include "config/endpoints.h"
#include "platform/db/recordset.h"
#include "platform/files/private_profile.h"
#include "platform/runtime/error.h"
#include "platform/runtime/interruption.h"
#include "platform/text/utf8.h"

namespace varnel {
namespace {

constexpr const char* kHeadOfficeDatabase = "ミドロス本社";

}  // namespace

// Only the member number is spliced into the statement, quoted by SqlQuote. The columns are read
// back by name.
std::string LoginStatement(const std::string& kaiin_no) {
  return std::string("select ") + " サーバ名," + " DB名," + " [ID]," + " [PASSWORD]," +
         " [FTPPORT]," + " [FTPID]," + " [FTPPASSWORD]" +
         " from T_DB管理,T_サーバ管理, T_ポート管理" + " WHERE 店舗コード='" + SqlQuote(kaiin_no) +
         "'" + " AND T_DB管理.サーバID=T_サーバ管理.サーバID";
}

bool IsHeadOffice(const std::string& kaiin_no) { return platform::Left(kaiin_no, 7) == "0000112"; }

std::int16_t LoginCheck(std::string& server_name, std::string& db_name) {
  CommonState& st = State();
  platform::db::Recordset rs;
  try {
    // These are cleared first, so a failed or empty lookup leaves no logins of an earlier store in
    // the state.
    st.SvId.clear();
    st.SvPassword.clear();
    st.FtpPort.clear();
    st.FtpId.clear();
    st.FtpPassword.clear();

    if (IsHeadOffice(st.KaiinNo)) {
      const std::string head_office = HeadOfficeAddress();
      server_name = head_office;
      st.SqlAddress = head_office;
      st.SqlAddress2 = head_office;
      // The address is also written to the settings file, so later reads of ADDRESS and ADDRESS2
      // also point at the head office.
      platform::WritePrivateProfileString("SQLSERVER", "ADDRESS", head_office, st.IniFile);
      platform::WritePrivateProfileString("SQLSERVER", "ADDRESS2", head_office, st.IniFile);
      db_name = kHeadOfficeDatabase;
    }

    const std::string password = GetCredential(kNinsyoPassword);
    bool connected = SqlConnect(st.SqlAddress, kNinsyoId, password, kNinsyoCatalog) == 0;
    // A stop asked (Ctrl-C, SIGTERM) during the first connect ends the login.
    if (!connected && st.SqlAddress2 != st.SqlAddress && !platform::Interrupted()) {
      connected = SqlConnect(st.SqlAddress2, kNinsyoId, password, kNinsyoCatalog) == 0;
    }
    // Without a connection the outputs keep what they had, including the head-office values set
    // above.
    if (!connected) return 0;

    std::int16_t result = 0;
    rs = st.CnSql.Execute(LoginStatement(st.KaiinNo));
    if (rs.RecordCount() > 0) {
      server_name = rs("サーバ名").ToText();
      db_name = rs("DB名").ToText();
      st.SvId = rs("Id").ToText();
      st.SvPassword = rs("Password").ToText();
      st.FtpPort = rs("FTPPort").ToText();
      st.FtpId = rs("ftpid").ToText();
      st.FtpPassword = rs("FTPPassword").ToText();
      result = -1;
    }
    rs.Close();
    st.CnSql.Close();
    return result;
  } catch (...) {
    const platform::Error error = platform::CaughtError();
    // The record set may never have opened when Execute itself failed.
    if (rs.State() == platform::db::adStateOpen) rs.Close();
    LogError("LoginCheck", error.Description());
    // Left open, CnSql would make every later SqlConnect fail.
    try {
      if (st.CnSql.State() == platform::db::adStateOpen) st.CnSql.Close();
    } catch (...) {
    }
    return 0;
  }
}

}  // namespace varnel
