/*
 * Runs the common module's start-up against the common state. It reads BrontalPro.ini in the
 * program folder, opens the local database, and then runs the in-store step. Only when both return
 * 0 does it read the central addresses, create the dialing component, and load the shop's identity
 * and store variables. Once MdbConnect has returned 0, the local connection is closed on every
 * path, including after an exception. Any exception is logged under the tag Init and gives -1.
 */
#include "common/startup/init.h"

#include <string>

#include "common/db/mdb_connect.h"
#include "common/db/msde_connect.h"
#include "common/db/t_hensu_get.h"
#include "common/log/log.h"
#include "common/state/state.h"
#include "config/endpoints.h"
#include "platform/db/provider_binding.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/network/ras_dial.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

using platform::Variant;

void CloseLocal() {
  CommonState& s = State();
  // Closes the connection only when it is open, so calling this on a closed connection does
  // nothing.
  if (s.CnMdb.State() == platform::db::adStateOpen) s.CnMdb.Close();
}

}  // namespace

std::int16_t Init() {
  CommonState& s = State();
  // Not opened until MdbConnect says so: a failure before it must not close
  // a connection that was never opened.
  std::int16_t local_open = -1;
  try {
    s.IniFile = platform::ProgramFolder() + "\\BrontalPro.ini";
    s.ErrIniFile = platform::ProgramFolder() + "\\BrontalPro_err.ini";

    using platform::GetPrivateProfileInt;
    using platform::GetPrivateProfileString;
    // Missing keys take the defaults given here: Cycle 15, RetCnt 3, WakeTime 5 and WakeInit 1.
    s.SendCycle = Variant(GetPrivateProfileInt("Init", "Cycle", 15, s.IniFile));
    s.WakeFlg = static_cast<std::int16_t>(GetPrivateProfileInt("Init", "WakeFlg", 0, s.IniFile));
    s.ConKind = static_cast<std::int16_t>(GetPrivateProfileInt("Network", "ConKind", 0, s.IniFile));
    s.RetCnt = Variant(GetPrivateProfileInt("Init", "RetCnt", 3, s.IniFile));
    s.WakeTime = Variant(GetPrivateProfileInt("Wake", "WakeTime", 5, s.IniFile));
    s.WakeInit = Variant(GetPrivateProfileInt("Wake", "WakeInit", 1, s.IniFile));
    s.ConDial = GetPrivateProfileString("Network", "ConDial", "", s.IniFile);
    s.A2End = GetPrivateProfileString("Init", "A2END", "", s.IniFile);
    // Set before any of the connections below is opened.
    platform::db::SetTdsVersion(SqlServerProtocolVersion());

    std::int16_t result = 0;
    // Stored before it is tested, so the catch block can tell whether the local database was
    // opened and must be closed.
    local_open = MdbConnect().ToInt16();
    if (local_open != 0) {
      result = -1;
    } else if (MsdeConnect().ToInt16() != 0) {
      result = -1;
    } else {
      const std::string central = BuiltInCentralAddress();
      // Each address falls back to the built-in central address when the settings file does not
      // name one.
      s.SqlAddress = GetPrivateProfileString("SQLSERVER", "ADDRESS", central, s.IniFile);
      s.SqlAddress2 = GetPrivateProfileString("SQLSERVER", "ADDRESS2", central, s.IniFile);

      s.RasDial = platform::CreateRasDial();

      auto rs = s.CnMdb.Execute("select * from 管理テーブル");
      // Fields are taken from the current row of 管理テーブル; 会員番号 is zero-padded to 10 characters.
      s.KaiinNo = platform::FormatZeroPadded(Variant(rs("会員番号").ToText()), 10);
      s.KaiinName = rs("会員名").ToText();
      s.SyoriDate = rs("処理日").ToDate();
      s.Nendo = rs("年度").ToText();

      T_HensuGet("90001", s.Hensu90001);
      T_HensuGet("90004", s.Hensu90004);
      T_HensuGet("90014", s.Hensu90014);
      T_HensuGet("90015", s.Hensu90015);
      T_HensuGet("90028", s.Hensu90028);
      T_HensuGet("90034", s.Hensu90034);
      T_HensuGet("90027", s.Hensu90027);
      T_HensuGet("90071", s.Hensu90071);
    }
    // Reached on success and on both -1 results, so an opened local database never stays open.
    if (local_open == 0) CloseLocal();
    return result;
  } catch (...) {
    platform::Error e = platform::CaughtError();
    if (local_open == 0) {
      try {
        // The error was captured first, so a failing close is swallowed and the original error is
        // still the one logged.
        CloseLocal();
      } catch (...) {
      }
    }
    LogError("Init", e.Description());
    return -1;
  }
}

}  // namespace varnel
