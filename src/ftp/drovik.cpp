/*
 * Wraps the platform's Internet calls in an FTP session class and an error event it reports
 * through. A Drovik holds three handles, each opened from the one before: the Internet session
 * from the constructor, the FTP connection from OpenSession, and the directory search from
 * FindFile; closing goes the other way. Remote names, user names and passwords are converted to
 * the ANSI code page on the way out, and found names are converted back to UTF-8. Every failure
 * goes through ReportError, which finds a text and raises FtpError, except the end of a search,
 * which only marks SearchEnd.
 */
#include "ftp/drovik.h"

#include <algorithm>

#include "platform/files/file_time.h"
#include "platform/runtime/format_message.h"
#include "platform/runtime/last_error.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/ascii_text.h"

namespace varnel {
namespace {

// Fixed texts: one for a host name that does not resolve, one for any failure whose text comes out
// empty.
constexpr char kNameNotResolvedText[] = "サーバー名を解決できませんでした。";
constexpr char kNoTextAvailable[] = "エラーが発生しています。";

}  // namespace

// Ids start at 1 and only grow, so an id that has been removed is never handed out again by the
// same event.
int FtpErrorEvent::Add(Listener listener) {
  listeners_.emplace_back(next_id_, std::move(listener));
  return next_id_++;
}

void FtpErrorEvent::Remove(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void FtpErrorEvent::Raise(std::int32_t ErrNumber, const std::string& ErrString) const {
  // A copy, so that a listener may add or remove listeners while it runs.
  auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    try {
      listener(ErrNumber, ErrString);
    } catch (...) {
      // A listener's own failure must not turn the notice into an error.
    }
  }
}

// A failed open leaves hInternet_ at 0 and only raises FtpError; later calls on it then fail and
// report through the same event. The port is 21 until set.
Drovik::Drovik() {
  hInternet_ = platform::InternetOpen(platform::kInternetOpenTypePreconfig, 0);
  if (hInternet_ == 0) ReportError(platform::GetLastError());
  RemotePort_ = 21;
}

Drovik::~Drovik() {
  RemoteFile_.reset();
  CloseSession();
  if (!platform::InternetCloseHandle(hInternet_)) ReportError(platform::GetLastError());
}

std::shared_ptr<FTPFile> Drovik::RemoteFile() {
  if (!RemoteFile_) RemoteFile_ = std::make_shared<FTPFile>();
  return RemoteFile_;
}

std::string Drovik::ClassName() const { return "Drovik Class Module"; }

std::string Drovik::Version() const { return "0.9 b"; }

std::string Drovik::Copyright() const { return "Copyright (C) Varnel. All rights reserved."; }

// Backs the setters: an empty string is kept as no value, so OpenSession passes no user or
// password instead of an empty one.
std::optional<std::string> Drovik::NoValueIfEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

unsigned long Drovik::TransferType(std::int32_t nTransfer) {
  return nTransfer == 1 ? platform::kFtpTransferTypeAscii : platform::kFtpTransferTypeBinary;
}

std::string Drovik::CurDir() {
  std::string directory;
  if (platform::FtpGetCurrentDirectory(hFTP_, directory)) {
    // The returned name is cut at its first NUL before it is decoded from the ANSI code page.
    return platform::FromAnsi(platform::UpToNul(directory));
  }
  ReportError(platform::GetLastError());
  return "";
}

void Drovik::CurDir(std::string szDir) {
  // Only one leading separator is dropped: "/pub/x" becomes "pub/x", and "//x" becomes "/x".
  if (!szDir.empty() && (szDir.front() == '/' || szDir.front() == '\\')) szDir.erase(0, 1);
  if (!platform::FtpSetCurrentDirectory(hFTP_, platform::ToAnsi(szDir))) {
    ReportError(platform::GetLastError());
  }
}

void Drovik::OpenSession() {
  // The user name and password go on the wire in the ANSI code page; the host
  // is a network name and stays as it is.
  std::optional<std::string> user, password;
  if (User_) user = platform::ToAnsi(*User_);
  if (Password_) password = platform::ToAnsi(*Password_);
  // Without a session handle the connect below fails and reports it.
  platform::InternetSetFtpTls(hInternet_, Tls_);
  hFTP_ = platform::InternetConnect(hInternet_, RemoteHost_, RemotePort_, user, password,
                                    platform::kInternetServiceFtp, ConnectFlags_);
  if (hFTP_ == 0) ReportError(platform::GetLastError());
}

void Drovik::CloseSession() {
  CloseFind();
  if (hFTP_ != 0) {
    // The search is closed first, because it was opened from this connection. A handle is zeroed
    // only when its close succeeds; after a failed close it stays set.
    if (platform::InternetCloseHandle(hFTP_)) {
      hFTP_ = 0;
    } else {
      ReportError(platform::GetLastError());
    }
  }
}

void Drovik::CloseFind() {
  if (hFind_ != 0) {
    if (platform::InternetCloseHandle(hFind_)) {
      hFind_ = 0;
    } else {
      ReportError(platform::GetLastError());
    }
  }
}

std::int32_t Drovik::PutFile(const std::string& szLocalFile, const std::string& szRemoteFile,
                             std::int32_t nTransfer) {
  bool ok = platform::FtpPutFile(hFTP_, szLocalFile, platform::ToAnsi(szRemoteFile),
                                 TransferType(nTransfer));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

std::int32_t Drovik::GetFile(const std::string& szRemoteFile, const std::string& szLocalFile,
                             bool bFailExists, std::int32_t nTransfer) {
  bool ok = platform::FtpGetFile(hFTP_, platform::ToAnsi(szRemoteFile), szLocalFile, bFailExists,
                                 platform::kInternetFlagReload | TransferType(nTransfer));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

std::int32_t Drovik::RenameFile(const std::string& szExistFile, const std::string& szNewFile) {
  bool ok =
      platform::FtpRenameFile(hFTP_, platform::ToAnsi(szExistFile), platform::ToAnsi(szNewFile));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

std::int32_t Drovik::DeleteFile(const std::string& szRemoteFile) {
  bool ok = platform::FtpDeleteFile(hFTP_, platform::ToAnsi(szRemoteFile));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

std::int32_t Drovik::CreateDir(const std::string& szRemoteDir) {
  bool ok = platform::FtpCreateDirectory(hFTP_, platform::ToAnsi(szRemoteDir));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

std::int32_t Drovik::RemoveDir(const std::string& szRemoteDir) {
  bool ok = platform::FtpRemoveDirectory(hFTP_, platform::ToAnsi(szRemoteDir));
  if (!ok) ReportError(platform::GetLastError());
  return ok ? 1 : 0;
}

void Drovik::FindFile(const std::string& szSearchString) {
  CloseFind();
  RemoteFile_ = std::make_shared<FTPFile>();
  RemoteFile_->SearchEnd = false;
  platform::FindData data;
  hFind_ = platform::FtpFindFirstFile(hFTP_, platform::ToAnsi(szSearchString), data);
  if (hFind_ == 0) {
    ReportError(platform::GetLastError());
    // ReportError sets SearchEnd only for no-more-files; setting it here also ends the search on
    // any other failure, so NextFile then does nothing.
    RemoteFile()->SearchEnd = true;
  } else {
    SetRemoteFile(data);
  }
}

void Drovik::NextFile() {
  // After the end, or after a search that never started, this returns at once without touching
  // hFind_.
  if (RemoteFile()->SearchEnd) return;
  platform::FindData data;
  if (platform::InternetFindNextFile(hFind_, data)) {
    SetRemoteFile(data);
  } else {
    // No more entries (code 18) sets SearchEnd inside ReportError and raises nothing; any other
    // failure raises FtpError and leaves SearchEnd false.
    ReportError(platform::GetLastError());
  }
}

void Drovik::SetRemoteFile(const platform::FindData& data) {
  FTPFile& file = *RemoteFile();
  file.SearchEnd = false;
  file.FileName = platform::FromAnsi(platform::UpToNul(data.file_name));
  platform::SystemTime time;
  if (platform::FileTimeToSystemTime(data.last_write_time, time)) {
    file.FileDate = platform::MakeDateTime(time.year, static_cast<unsigned>(time.month),
                                           static_cast<unsigned>(time.day), time.hour, time.minute,
                                           time.second);
  }
  // The size arrives as two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301. A
  // double holds such sums exactly below 2^53.
  file.FileSize = static_cast<double>(data.file_size_high) * 4294967296.0 +
                  static_cast<double>(data.file_size_low);
  file.FileType = data.file_attributes == platform::kFileAttributeDirectory ? 16 : 0;
}

void Drovik::ReportError(unsigned long code) {
  // The end of a search is not treated as an error: it marks the record and raises nothing.
  if (code == platform::kErrorNoMoreFiles) {
    RemoteFile()->SearchEnd = true;
    return;
  }
  std::string text;
  if (code == platform::kErrorInternetExtendedError) {
    // A buffer of 256 bytes, 255 offered.
    std::string response;
    // For a server refusal, the text is the server's last reply, read up to 255 bytes and cut at
    // its first NUL.
    platform::InternetGetLastResponseInfo(code, response, 255);
    text = platform::FromAnsi(platform::UpToNul(response));
  } else if (code == platform::kErrorInternetInvalidCa ||
             code == platform::kErrorInternetSecurityChannelError) {
    // TLS failures come with a description of their own, never cut.
    std::string description;
    platform::InternetGetLastResponseInfo(code, description, std::string::npos);
    text = platform::FromAnsi(description);
  } else if (code == platform::kErrorInternetNameNotResolved) {
    text = kNameNotResolvedText;
  } else {
    text = SysErrorText(code);
  }
  // Any branch can leave the text empty, for example a code with no system message. Listeners
  // therefore always receive some text.
  if (text.empty()) text = kNoTextAvailable;
  FtpError.Raise(static_cast<std::int32_t>(code), text);
}

std::string Drovik::SysErrorText(unsigned long code) {
  return platform::FormatSystemMessage(code, MakeLangId(0, 1));
}

unsigned long Drovik::MakeLangId(unsigned long primary, unsigned long sub) {
  // Packs the sub-language above the low ten bits, as Windows language ids do: sub 1 and primary 0
  // give 1 * 1024 + 0 = 1024, which SysErrorText asks for.
  return sub * 1024 + primary;
}

}  // namespace varnel
