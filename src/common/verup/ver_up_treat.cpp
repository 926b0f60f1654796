#include "common/verup/ver_up_treat.h"

#include <array>
#include <cstdint>

#include "common/db/sql_quote.h"
#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "common/state/progress.h"
#include "common/state/state.h"
#include "common/state/transfer_progress.h"
#include "common/verup/exe_wake_end.h"
#include "common/verup/pc_name_get.h"
#include "common/verup/ver_up_kanri_check.h"
#include "common/verup/ver_up_row.h"
#include "common/verup/verified_download.h"
#include "config/endpoints.h"
#include "platform/db/recordset.h"
#include "platform/files/file_statements.h"
#include "platform/files/paths.h"
#include "platform/files/scripting_fso.h"
#include "platform/process/shell.h"
#include "platform/runtime/error.h"
#include "platform/text/regional.h"

namespace varnel {
namespace {

using platform::DateTime;

constexpr char kPubFolder[] = "anon_ftp/pub/PRO_NEW/";
constexpr char kWin7Folder[] = "PRO_NEW_Win7/";
constexpr char kBorkelCtiPath[] = "c:\\front\\Brontal\\BorkelCTI.exe";

struct Program {
  const char* name;         // of the local files: name + ".exe", ".new", ".bk1", ".bk2"
  const char* remote;       // after the remote folder
  const char* kind;         // of VerUpKanriCheck
  const char* flag_column;  // set to '2' once updated
};

constexpr Program kGaldrin{"Galdrin", "Galdrin", "1", "CSVerFLG1"};
constexpr Program kHestorn{"Hestorn", "Hestorn", "2", "CSVerFLG2"};
constexpr Program kBorkelCti{"BorkelCTI", "BorkelCTI.exe", "4", "CTIFLG"};
constexpr Program kBrontal{"Brontal", "Brontal", "3", "CSVerFLG3"};
constexpr char kTervinTreat[] = "TervinTreat";

// The time of a file that was not found: the date-time value zero.
const DateTime kNoTime = platform::MakeDateTime(1899, 12, 30);

std::string LocalFile(const char* name, const char* extension) {
  return platform::ProgramFolder() + "/" + name + extension;
}

void Log(std::string text) { ErrLogOut(text, "YES"); }

// The installed CTI program, started detached; like the start after an
// update, its errors are ignored.
void RestartBorkelCti() {
  try {
    std::string path = kBorkelCtiPath;
    // A Linux build of the program may be named without the extension.
    if (!platform::FileSystemObject().FileExists(path)) path.resize(path.size() - 4);
    platform::Shell(path);
  } catch (...) {
  }
}

class Update {
 public:
  explicit Update(Drovik& ftp) : ftp_(ftp) {}

  void Run(const std::string& caller_kind);
  // The error line: "VerUpTreat:" + description + " " + stage. Only from a
  // catch block.
  void LogError() const {
    Log("VerUpTreat:" + platform::CaughtError().Description() + " " + stage_);
  }

 private:
  // One statement. Until BorkelCTI's program file has been replaced, its
  // errors end the run; from then on a failing statement is skipped.
  template <class Statement>
  void Step(Statement&& statement) {
    if (!ignoring_) {
      statement();
      return;
    }
    try {
      statement();
    } catch (...) {
    }
  }

  std::string Remote(const Program& program) const { return folder_ + program.remote; }
  void ConnectFtp();
  void UpdateProgram(const Program& program);
  void UpdateBorkelCti();
  bool Download(const Program& program);
  bool Install(const Program& program);
  void Rotate(const Program& program);
  void SetFlag(const Program& program);
  void RemoveTervinTreat();
  void WriteVersionRecord();

  Drovik& ftp_;
  platform::FileSystemObject fso_;
  std::string stage_;
  std::string folder_;
  bool ignoring_ = false;
};

void Update::Run(const std::string& caller_kind) {
  CommonState& st = State();
  if (st.CnSql.State() != platform::db::adStateClosed) st.CnSql.Close();
  VerUpConnect();  // a failed open makes the query fail
  ConnectFtp();
  const std::string pub = PubFolderHost();
  folder_ = !pub.empty() && ftp_.RemoteHost() == pub ? kPubFolder : kWin7Folder;

  stage_ = "VerUpTreat:開始";
  if (ftp_.hFTP() == 0) {
    Log("VerUpTreat:FTPサーバに接続できませんでした");
  } else {
    stage_ = "VerUpTreat:開始2";
    if (caller_kind != "INIT") UpdateProgram(kGaldrin);
    if (caller_kind != "MAIN") UpdateProgram(kHestorn);
    stage_ = "VerUpTreat:" + Remote(kBorkelCti);
    if (st.CtiFlg == "1") UpdateBorkelCti();
    UpdateProgram(kBrontal);
    RemoveTervinTreat();
    Step([&] { ftp_.CloseSession(); });
    stage_ = "VerUpTreat:終了";
  }
  WriteVersionRecord();
}

// The PC's own FTP settings when its row has all three, else the update host
// with the central login's FTP settings.
void Update::ConnectFtp() {
  CommonState& st = State();
  std::string host, user, password;
  platform::db::Recordset rs = st.CnSql.Execute(std::string("select") + " FtpHost," + " FtpUser," +
                                                " FTpPsw" + " from バージョン管理テーブル" +
                                                " where 店舗コード='" + SqlQuote(st.KaiinNo) + "'" +
                                                " and ホスト名='" + SqlQuote(PcNameGet()) + "'");
  if (rs.RecordCount() > 0 && !rs("FtpHost").IsNull() && !rs("FtpUser").IsNull() &&
      !rs("FTpPsw").IsNull()) {
    host = rs("FtpHost").ToText();
    user = rs("FtpUser").ToText();
    password = rs("FTpPsw").ToText();
  }
  if (host.empty() || user.empty() || password.empty()) {
    ftp_.RemoteHost(DefaultUpdateHost());
    ftp_.RemotePort(platform::Variant(st.FtpPort).ToInt32());
    ftp_.User(st.FtpId);
    ftp_.Password(st.FtpPassword);
  } else {
    ftp_.RemoteHost(host);
    ftp_.RemotePort(21);
    ftp_.User(user);
    ftp_.Password(password);
  }
  ftp_.PassiveFlag(true);
  ftp_.Tls(FtpTlsSettings());
  ftp_.OpenSession();
}

void Update::UpdateProgram(const Program& program) {
  const std::string remote = Remote(program);
  stage_ = "VerUpTreat:" + remote;
  ftp_.FindFile(remote);
  if (VerUpKanriCheck(program.kind) != "1") return;
  if (!Download(program) || !Install(program)) return;
  Step([&] { SetFlag(program); });
  Step([&] { Log(std::string("VerUpTreat:VerUp成功(") + program.name + ".exe)"); });
}

void Update::UpdateBorkelCti() {
  ftp_.FindFile(Remote(kBorkelCti));
  // Compared as a number: " 1" and "1.0" update, and a text that is no number
  // (the "" of a failed check too) ends the run.
  if (platform::Variant(VerUpKanriCheck(kBorkelCti.kind)).ToDouble() != 1) return;
  ExeWakeEnd("BorkelCTI");
  // Ended for its update, the program runs again when the update fails, so
  // the shop keeps the one it had.
  if (!Download(kBorkelCti)) {
    RestartBorkelCti();
    return;
  }
  try {
    Rotate(kBorkelCti);
  } catch (...) {
    RestartBorkelCti();
    throw;
  }
  ignoring_ = true;
  RestartBorkelCti();
  Step([&] { SetFlag(kBorkelCti); });
  Step([&] { Log("VerUpTreat:VerUp成功(BorkelCTI.exe)"); });
}

// The whole download, for a program that shows progress.
void ReportReceived(const std::string& remote, const std::string& local) {
  std::int64_t size = -1;
  try {
    size = static_cast<std::int64_t>(platform::FileLen(local));
  } catch (...) {
  }
  ReportProgress({ProgressStep::kReceived, "VerUpTreat", remote, size, size});
}

// To ".new"; a download that is not whole counts as failed, and neither
// leaves anything installed. The refused bytes are deleted: they are no
// program to keep.
bool Update::Download(const Program& program) {
  const std::string remote = Remote(program);
  const std::string local = LocalFile(program.name, ".new");
  bool received = false;
  {
    ReportProgress({ProgressStep::kReceiving, "VerUpTreat", remote, 0, -1});
    const TransferProgress bytes(ProgressStep::kReceiving, "VerUpTreat", remote);
    received = ftp_.GetFile(remote, local, false, 0) != 0;
  }
  if (received) {
    if (DownloadIsWhole(ftp_, remote, local)) {
      ReportReceived(remote, local);
      return true;
    }
    try {
      if (fso_.FileExists(local)) platform::Kill(local);
    } catch (...) {
    }
  }
  Log(std::string("VerUpTreat:更新できませんでした(") + program.name + ".exe)");
  return false;
}

// While errors end the run, a failed copy ends it too. Once they no longer
// do, a failed copy ends only this program's update, which is then neither
// flagged nor reported as done: its flag stays "1" for the next run.
bool Update::Install(const Program& program) {
  if (!ignoring_) {
    Rotate(program);
    return true;
  }
  try {
    Rotate(program);
    return true;
  } catch (...) {
    LogError();
    return false;
  }
}

// ".bk1" to ".bk2", ".exe" to ".bk1", ".new" to ".exe". Each copy replaces
// its target as a whole (see FileCopy), so every file is the old or the new
// one even when the power fails half way.
void Update::Rotate(const Program& program) {
  const std::string exe = LocalFile(program.name, ".exe");
  const std::string bk1 = LocalFile(program.name, ".bk1");
  if (fso_.FileExists(bk1)) platform::FileCopy(bk1, LocalFile(program.name, ".bk2"));
  if (fso_.FileExists(exe)) platform::FileCopy(exe, bk1);
  platform::FileCopy(LocalFile(program.name, ".new"), exe);
}

void Update::SetFlag(const Program& program) {
  State().CnSql.Execute(std::string("update バージョン管理テーブル set ") + " " +
                        program.flag_column + " = '2'" + VerUpRowCondition());
}

void Update::RemoveTervinTreat() {
  stage_ = "VerUpTreat:" + folder_ + kTervinTreat + ".exe";
  for (const char* extension : {".exe", ".new", ".bk1", ".bk2"}) {
    Step([&] {
      const std::string path = LocalFile(kTervinTreat, extension);
      if (fso_.FileExists(path)) platform::Kill(path);
    });
  }
}

void Update::WriteVersionRecord() {
  static constexpr std::array kVersioned = {&kGaldrin, &kHestorn, &kBrontal, &kBorkelCti};
  static constexpr std::array kVersionColumns = {"CSVer1", "CSVer2", "CSVer3", "CTI"};
  static constexpr std::array kTimed = {"Galdrin", "Hestorn", "Brontal", "BorkelCTI", kTervinTreat};
  static constexpr std::array kTimeColumns = {"CSVer1_更新日", "CSVer2_更新日", "CSVer3_更新日",
                                              "CTI_更新日", "Tervin_更新日"};
  std::array<std::string, kVersioned.size()> versions;
  std::array<DateTime, kTimed.size()> times;
  times.fill(kNoTime);

  for (std::size_t i = 0; i < kVersioned.size(); ++i) {
    Step([&] {
      const std::string exe = LocalFile(kVersioned[i]->name, ".exe");
      if (fso_.FileExists(exe)) versions[i] = ExeVerGet(exe).ToText();
    });
  }
  for (std::size_t i = 0; i < kTimed.size(); ++i) {
    Step([&] {
      const std::string exe = LocalFile(kTimed[i], ".exe");
      if (fso_.FileExists(exe)) times[i] = platform::FileDateTime(exe);
    });
  }
  std::string sql;
  Step([&] {
    sql = "update バージョン管理テーブル set ";
    for (std::size_t i = 0; i < versions.size(); ++i) {
      sql += std::string(" ") + kVersionColumns[i] +
             (versions[i].empty() ? " = Null," : " = '" + SqlQuote(versions[i]) + "',");
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
      const bool last = i + 1 == times.size();
      sql += std::string(" ") + kTimeColumns[i] +
             (times[i] == kNoTime
                  ? std::string(" = Null") + (last ? "" : ",")
                  : " = '" + platform::FormatGeneralDate(times[i]) + (last ? "'" : "',"));
    }
    sql += VerUpRowCondition();
  });
  Step([&] { State().CnSql.Execute(sql); });
  Step([&] {
    if (State().CnSql.State() != platform::db::adStateClosed) State().CnSql.Close();
  });
}

}  // namespace

void VerUpTreat(Drovik& ftp, const std::string& caller_kind) {
  Update update(ftp);
  try {
    // Two runs at once would rotate the same program files under each other.
    const OperationLock lock("VerUpTreat");
    update.Run(caller_kind);
  } catch (...) {
    update.LogError();
  }
}

}  // namespace varnel
