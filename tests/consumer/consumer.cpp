// A program of the family built against the installed library only: the
// central login fetches the store's FTP login, the session class uploads a
// file with it, and the error logger records the upload.
// Usage: consumer <central server address> <store code> <local file> <remote name>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/login_check.h"
#include "common/state.h"
#include "config/endpoints.h"
#include "ftp/drovik.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: consumer <central address> <store code> <local file> <remote name>\n",
               stderr);
    return 2;
  }
  varnel::CommonState& st = varnel::State();
  st.SqlAddress = st.SqlAddress2 = argv[1];
  st.KaiinNo = argv[2];

  std::string server, database;
  if (varnel::LoginCheck(server, database) != -1) {
    std::fputs("consumer: the central login failed (see err.log)\n", stderr);
    return 1;
  }
  std::printf("server %s, database %s, FTP port %s\n", server.c_str(), database.c_str(),
              st.FtpPort.c_str());

  varnel::Drovik ftp;
  ftp.RemoteHost(varnel::DefaultUpdateHost());
  ftp.RemotePort(std::stoi(st.FtpPort));
  ftp.User(st.FtpId);
  ftp.Password(st.FtpPassword);
  ftp.PassiveFlag(true);
  ftp.OpenSession();
  const bool sent = ftp.hFTP() != 0 && ftp.PutFile(argv[3], argv[4], 0) != 0;
  ftp.CloseSession();

  std::string line = std::string("consumer:") + (sent ? "sent " : "could not send ") + argv[4];
  varnel::ErrLogOut(line, "YES");
  return sent ? 0 : 1;
}
