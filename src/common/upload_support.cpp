/*
 * Packs files with the archiver and uploads the archive over FTP with the login settings of the
 * common state; RequirePlainMemberNumber rejects a member number that could change which paths the
 * archive names, archiver arguments and remote files refer to.
 */
#include "common/upload_support.h"

#include "common/log.h"
#include "common/state.h"
#include "config/endpoints.h"
#include "platform/lzh/unlha32.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "platform/text/ansi_codepage.h"

namespace varnel {
namespace {

// The archiver with the command line, no window and a 255-byte output
// buffer; 0 when the archive was written.
int ArchiveFiles(const std::string& command_line) {
  char output[255];
  return platform::Unlha(0, platform::ToAnsi(command_line), output, sizeof output);
}

}  // namespace

void ConfigureUpload(Drovik& ftp) {
  const CommonState& st = State();
  ftp.RemoteHost(DefaultUpdateHost());
  ftp.RemotePort(platform::Variant(st.FtpPort).ToInt32());
  ftp.User(st.FtpId);
  ftp.Password(st.FtpPassword);
  ftp.PassiveFlag(true);
}

bool SendArchive(Drovik& ftp, const char* procedure, const std::string& base,
                 const std::string& files, const std::string& remote) {
  // Files follow base with no separator between them, so the files text must supply its own.
  if (ArchiveFiles("a -n " + base + files) != 0) {
    LogError(procedure, "圧縮に失敗しました。");
    return false;
  }
  ConfigureUpload(ftp);
  ftp.OpenSession();
  if (ftp.hFTP() == 0) {
    LogError(procedure, "FTPサーバに接続できませんでした");
    return false;
  }
  // A failed put is only logged; once connected, the result is true.
  if (ftp.PutFile(base + ".lzh", remote, 0) == 0) LogError(procedure, "送信できませんでした");
  ftp.CloseSession();
  return true;
}

void RequirePlainMemberNumber(const std::string& kaiin_no) {
  bool plain = kaiin_no.find("..") == std::string::npos;
  for (unsigned char c : kaiin_no) {
    // Bytes from 0x80 up pass, so multibyte characters are accepted.
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '/' || c == '\\' || c == ':') {
      plain = false;
    }
  }
  if (!plain) platform::Raise(platform::kErrInvalidCall);
}

}  // namespace varnel
