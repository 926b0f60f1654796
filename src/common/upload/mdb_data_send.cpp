/*
 * Sends the shop's data files to Bak/ on the central FTP server under the member number. They go
 * one by one in a session, or packed by SendArchive. Whether SvDb is set chooses the files.
 */
#include "common/upload/mdb_data_send.h"

#include <string>

#include "common/log/log.h"
#include "common/state/operation_lock.h"
#include "common/state/state.h"
#include "common/upload/upload_support.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

constexpr char kTemp[] = "c:\\temp";

// Both uploads send the same remote files (and the archived one builds its
// archive in c:\temp): one run at a time.
constexpr char kLock[] = "MDBDataSend";

}  // namespace

void MDBDataSend(Drovik& ftp) {
  const char* tag = "MDBDataSend";
  try {
    // The lock lives to the end of the try block, so the whole upload runs under it.
    const OperationLock lock(kLock);
    const CommonState& st = State();
    // The number is checked before it is used in any remote name; a raise ends the upload in the
    // catch, where it is logged.
    RequirePlainMemberNumber(st.KaiinNo);
    ConfigureUpload(ftp);
    ftp.OpenSession();
    if (ftp.hFTP() == 0) {
      LogError(tag, "FTPサーバに接続できませんでした");
      return;
    }
    if (!st.SvDb.empty()) {
      if (PutFileReported(ftp, tag, kBorkelDat, "Bak/" + st.KaiinNo + ".dat") == 0) {
        LogError(tag, "送信できませんでした(borkel.dat)");
      }
    } else {
      if (PutFileReported(ftp, tag, kTervin, "Bak/" + st.KaiinNo + ".mdb") == 0) {
        LogError(tag, "送信できませんでした(m_tervin97.bak)");
      }
      // This file is tried even when the first one failed; each failure is logged on its own.
      if (PutFileReported(ftp, tag, kTervin2, "Bak/" + st.KaiinNo + "_2.mdb") == 0) {
        LogError(tag, "送信できませんでした(m_tervin97_2.bak)");
      }
    }
    ftp.CloseSession();
  } catch (...) {
    LogError(tag, platform::CaughtError().Description());
  }
}

void MDBDataSend_LZH(Drovik& ftp) {
  const char* tag = "MDBDataSend_LZH";
  try {
    const OperationLock lock(kLock);
    const CommonState& st = State();
    RequirePlainMemberNumber(st.KaiinNo);
    MakeArchiveFolder(kTemp);
    const std::string base = std::string(kTemp) + "\\" + st.KaiinNo;
    // Each name starts with a blank, since the list is appended directly to the archiver's command
    // line.
    const std::string files = !st.SvDb.empty() ? std::string(" ") + kBorkelDat
                                               : std::string(" ") + kTervin + " " + kTervin2;
    SendArchive(ftp, tag, base, files, "Bak/" + st.KaiinNo + ".lzh");
  } catch (...) {
    LogError(tag, platform::CaughtError().Description());
  }
}

}  // namespace varnel
