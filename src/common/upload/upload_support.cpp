/*
 * Holds the steps the FTP uploads share: session settings from the common state, transfers and
 * archiving wrapped in progress reports, folder creation and the member-number check. SendArchive
 * runs the archiver, ConfigureUpload, the session and PutFileReported in that order.
 */
#include "common/upload/upload_support.h"

#include <cstdint>
#include <vector>

#include "common/log/log.h"
#include "common/state/progress.h"
#include "common/state/state.h"
#include "common/state/transfer_progress.h"
#include "config/endpoints.h"
#include "platform/files/file_statements.h"
#include "platform/lzh/unlha32.h"
#include "platform/runtime/error.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/variant.h"

namespace varnel {
namespace {

// The archiver with the command line, no window and a 255-byte output
// buffer; 0 when the archive was written.
int ArchiveFiles(const std::string& command_line) {
  char output[255];
  // The archiver writes its messages into output; only its return code is passed on.
  return platform::Unlha(0, platform::ToAnsi(command_line), output, sizeof output);
}

// A file's length for the progress reports; -1 when it cannot be read (the
// archiver or the transfer then reports the failure).
std::int64_t SizeOf(const std::string& file) {
  try {
    return static_cast<std::int64_t>(platform::FileLen(file));
  } catch (...) {
    return -1;
  }
}

// The archiver's file list " a b c" (paths without blanks) as paths.
std::vector<std::string> ListedFiles(const std::string& files) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // Runs of blanks are skipped: "  a b" gives a and b, and an empty or all-blank list gives
  // nothing.
  while ((start = files.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = files.find(' ', start);
    if (end == std::string::npos) end = files.size();
    list.push_back(files.substr(start, end - start));
    start = end;
  }
  return list;
}

}  // namespace

void ConfigureUpload(Drovik& ftp) {
  const CommonState& st = State();
  ftp.RemoteHost(DefaultUpdateHost());
  ftp.RemotePort(platform::Variant(st.FtpPort).ToInt32());
  ftp.User(st.FtpId);
  ftp.Password(st.FtpPassword);
  ftp.PassiveFlag(true);
  ftp.Tls(FtpTlsSettings());
}

std::int32_t PutFileReported(Drovik& ftp, const char* procedure, const std::string& local,
                             const std::string& remote) {
  const std::int64_t size = SizeOf(local);
  ReportProgress({ProgressStep::kSending, procedure, remote, 0, size});
  std::int32_t sent = 0;
  {
    // The block ends the byte reports of TransferProgress right after PutFile, before the closing
    // report.
    const TransferProgress bytes(ProgressStep::kSending, procedure, remote);
    sent = ftp.PutFile(local, remote, 0);
  }
  // A zero from PutFile is a failed transfer and gets no kSent report.
  if (sent != 0) ReportProgress({ProgressStep::kSent, procedure, remote, size, size});
  return sent;
}

bool SendArchive(Drovik& ftp, const char* procedure, const std::string& base,
                 const std::string& files, const std::string& remote) {
  std::vector<std::pair<std::string, std::int64_t>> listed;
  for (const std::string& file : ListedFiles(files)) {
    // Sizes are read before archiving and reused for the kArchived reports.
    listed.emplace_back(file, SizeOf(file));
    ReportProgress({ProgressStep::kArchiving, procedure, file, 0, listed.back().second});
  }
  // files begins with a blank, so base c:\temp\123 and files " x y" give a -n c:\temp\123 x y.
  if (ArchiveFiles("a -n " + base + files) != 0) {
    LogError(procedure, "圧縮に失敗しました。");
    return false;
  }
  for (const auto& [file, size] : listed) {
    ReportProgress({ProgressStep::kArchived, procedure, file, size, size});
  }
  ConfigureUpload(ftp);
  ftp.OpenSession();
  // A zero handle means no session was opened.
  if (ftp.hFTP() == 0) {
    LogError(procedure, "FTPサーバに接続できませんでした");
    return false;
  }
  if (PutFileReported(ftp, procedure, base + ".lzh", remote) == 0) {
    LogError(procedure, "送信できませんでした");
  }
  ftp.CloseSession();
  return true;
}

void MakeArchiveFolder(const std::string& folder) {
  if (platform::FolderExists(folder)) return;
  try {
    platform::MkDir(folder);
  } catch (const platform::Error&) {
    // Only a folder still missing after the failure is an error; the first check alone cannot rule
    // out a concurrent MkDir.
    if (!platform::FolderExists(folder)) throw;
  }
}

void RequirePlainMemberNumber(const std::string& kaiin_no) {
  bool plain = kaiin_no.find("..") == std::string::npos;
  for (unsigned char c : kaiin_no) {
    // Bytes from 0x80 up pass, and a single dot is allowed: 12.34 passes, while 12/34 and 12..34
    // raise.
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '/' || c == '\\' || c == ':') {
      plain = false;
    }
  }
  if (!plain) platform::Raise(platform::kErrInvalidCall);
}

}  // namespace varnel
