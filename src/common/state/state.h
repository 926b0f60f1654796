// The common state: the module-level variables the common module's procedures
// share for the life of the process. Texts start empty, numbers at 0,
// connections closed and objects at nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/network/iphlpapi.h"
#include "platform/network/ras_dial.h"
#include "platform/text/clock.h"
#include "platform/text/variant.h"

namespace varnel {

// One network adapter: its hardware address and first IPv4 address.
using AdapterRecord = platform::IpAdapterInfo;

struct CommonState {
  std::string IniFile;
  std::string ErrIniFile;
  platform::Variant SendCycle;
  std::int16_t WakeFlg = 0;
  std::int16_t ConKind = 0;
  std::string ConDial;
  std::string SqlAddress;
  std::string SqlAddress2;
  platform::Variant RetCnt;
  platform::Variant WakeTime;
  platform::Variant WakeInit;
  std::string GroupCode;
  std::string Kanri2Flg;
  std::string Hensu90027Flg;
  std::string CtiFlg;
  std::string A2End;
  std::string KaiinNo;
  std::string KaiinName;
  platform::DateTime SyoriDate = platform::MakeDateTime(1899, 12, 30);
  std::string Nendo;
  platform::db::Connection CnSql;
  platform::db::Connection CnSql2;
  platform::db::Connection CnMdb;
  platform::db::Connection CnMdb2;
  platform::db::Connection CnRewrite;
  std::string TreatName;
  std::string SvDb;
  // Set by MsdeConnect once it has read store variable 00004: only then does
  // an empty SvDb mean a shop without an in-store server.
  bool InStoreChecked = false;
  platform::db::Connection CnMsde;
  platform::Variant DialCount;
  std::unique_ptr<platform::RasDialComponent> RasDial;
  std::string MacAddress;
  std::string IpAddress;
  std::string SvId;
  std::string SvPassword;
  std::string FtpPort;
  std::string FtpId;
  std::string FtpPassword;
  std::int16_t NewTaxRate = 0;
  std::int16_t OldTaxRate = 0;
  platform::DateTime NewTaxStart = platform::MakeDateTime(1899, 12, 30);
  std::int16_t MarumeKbn = 0;
  std::string HasuKbn;
  std::string Hensu90004;
  std::string Hensu90001;
  std::string Hensu90014;
  std::string Hensu90015;
  std::string Hensu90028;
  std::string Hensu90034;
  std::string Hensu90027;
  std::string Hensu90071;
  std::map<std::string, std::uint64_t> WindowDic;  // window title to window handle
  std::vector<AdapterRecord> AdapterInfo;
};

// The one instance of the process.
CommonState& State();

// Starts again from a fresh state (tests; the programs never call it).
void ResetState();

}  // namespace varnel
