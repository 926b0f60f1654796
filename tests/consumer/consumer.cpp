// A program of the family built against the installed library only: the
// central login fetches the store's FTP login, the session class uploads a
// file with it, and the error logger records the upload. A local SQLite
// database read through the data layer needs the installed extension module
// (convert(..., 111)).
// Usage: consumer <central address> <store code> <local file> <remote name> <sqlite file>
#include <cstdio>
#include <string>

#include "common/log/log.h"
#include "common/state/state.h"
#include "common/store/login_check.h"
#include "config/endpoints.h"
#include "ftp/drovik.h"
#include "platform/db/connection.h"
#include "platform/runtime/error.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs(
        "usage: consumer <central address> <store code> <local file> <remote name>"
        " <sqlite file>\n",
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
  if (!sent) return 1;

  try {
    varnel::platform::db::Connection local;
    local.Open(std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + argv[5] + ";");
    auto rs = local.Execute("select convert(char(10), d, 111) as d from T");
    std::printf("local date %s\n", rs("d").ToText().c_str());
    local.Close();
  } catch (...) {
    std::fprintf(stderr, "consumer: %s\n", varnel::platform::CaughtError().Description().c_str());
    return 1;
  }
  return 0;
}
