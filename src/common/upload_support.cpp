#include "common/upload_support.h"

#include "common/state.h"
#include "config/endpoints.h"
#include "platform/ansi_codepage.h"
#include "platform/error.h"
#include "platform/unlha32.h"
#include "platform/variant.h"

namespace varnel {

void ConfigureUpload(Drovik& ftp) {
  const CommonState& st = State();
  ftp.RemoteHost(DefaultUpdateHost());
  ftp.RemotePort(platform::Variant(st.FtpPort).ToInt32());
  ftp.User(st.FtpId);
  ftp.Password(st.FtpPassword);
  ftp.PassiveFlag(true);
}

int ArchiveFiles(const std::string& command_line) {
  char output[255];
  return platform::Unlha(0, platform::ToAnsi(command_line), output, sizeof output);
}

void RequirePlainMemberNumber(const std::string& kaiin_no) {
  bool plain = kaiin_no.find("..") == std::string::npos;
  for (unsigned char c : kaiin_no) {
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '/' || c == '\\' || c == ':') {
      plain = false;
    }
  }
  if (!plain) platform::Raise(platform::kErrInvalidCall);
}

}  // namespace varnel
