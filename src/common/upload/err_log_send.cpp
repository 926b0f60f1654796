#include "common/upload/err_log_send.h"

#include <string>

#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "common/state/state.h"
#include "common/upload/upload_support.h"
#include "platform/files/file_statements.h"
#include "platform/files/scripting_fso.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

constexpr char kTemp[] = "c:\\temp";
constexpr char kSettings[] = "c:\\front\\Brontal\\BrontalPro.ini";
constexpr char kBrontalErr[] = "c:\\front\\Brontal\\Err.log";
constexpr char kBrontalErrCopy[] = "c:\\front\\Brontal\\CErr.log";
constexpr char kQorinErr[] = "C:\\temp\\QORIN\\Err.log";
constexpr char kQorinErrCopy[] = "C:\\temp\\QORIN\\QorinErr.log";
// Taken as they are where they exist, between the two copies.
constexpr const char* kLogsInPlace[] = {
    "c:\\front\\borkel2\\Err.log",
    "c:\\front\\Borkel2\\CTIErr.log",
    "c:\\front\\Borkel2\\ChashCanger.Log",
    "C:\\OPOS\\TEC\\LOG\\VT100.LOG",
    "c:\\front\\Borkel2\\ChashCanger_元金登録.Log",
    "c:\\front\\Brontal\\Haishin.log",
};

// The shipping copies, archives and deletes the logs that the deletion
// removes: one run of either at a time.
constexpr char kLock[] = "ErrLog";

}  // namespace

void ErrLogSend(Drovik& ftp) {
  const char* tag = "ErrLogSend";
  try {
    const OperationLock lock(kLock);
    const CommonState& st = State();
    const platform::FileSystemObject fso;
    RequirePlainMemberNumber(st.KaiinNo);
    MakeArchiveFolder(kTemp);

    // The settings file is listed whether or not it exists; it never holds
    // a password (those live in the credentials file, never listed).
    std::string files = std::string(" ") + kSettings;
    if (fso.FileExists(kBrontalErr)) {
      platform::FileCopy(kBrontalErr, kBrontalErrCopy);
      files += std::string(" ") + kBrontalErrCopy;
    }
    for (const char* log : kLogsInPlace) {
      if (fso.FileExists(log)) files += std::string(" ") + log;
    }
    if (fso.FileExists(kQorinErr)) {
      platform::FileCopy(kQorinErr, kQorinErrCopy);
      files += std::string(" ") + kQorinErrCopy;
    }

    const std::string base = std::string(kTemp) + "\\" + st.KaiinNo + "_log";
    if (!SendArchive(ftp, tag, base, files, "logs/" + st.KaiinNo + "_log.lzh")) return;
    platform::Kill(base + ".lzh");
    if (fso.FileExists(kQorinErrCopy)) platform::Kill(kQorinErrCopy);
  } catch (...) {
    LogError(tag, platform::CaughtError().Description());
  }
}

void ErrLogDel() {
  try {
    const OperationLock lock(kLock);
    const platform::FileSystemObject fso;
    for (const char* log : kErrLogDelFiles) {
      if (fso.FileExists(log)) fso.DeleteFile(log);
    }
  } catch (...) {
    LogError("ErrLogDel", platform::CaughtError().Description());
  }
}

}  // namespace varnel
