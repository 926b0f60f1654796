#include "access/access_lib.h"

#include <unistd.h>

#include "access/dummy.h"
#include "config/credentials.h"
#include "platform/files/access_problem.h"
#include "platform/files/scripting_fso.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

// The password goes into the string as it is, unless it holds characters that
// would end the attribute; then it is quoted as connection strings allow.
std::string PasswordValue(const std::string& password) {
  bool plain = password.find_first_of(";\"'") == std::string::npos &&
               (password.empty() || (password.front() != ' ' && password.back() != ' '));
  if (plain) return password;
  std::string quoted = "\"";
  for (char c : password) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::string Tail(const char* extension) {
  return std::string(extension) + ";Persist Security Info=False;Jet OLEDB:Database Password=" +
         PasswordValue(GetCredential(kAccessDatabasePassword)) + ";";
}

// Neither file was found: a file this account may not look at (its folder is
// closed to it) is not a missing one, and is named as what it is.
void RequireNoneClosed(const std::string& base) {
  platform::RequireAccess(base + ".mdb", R_OK);
  platform::RequireAccess(base + ".accdb", R_OK);
}

}  // namespace

std::string MdbConnStrGet(const std::string& path) {
  platform::FileSystemObject fso;
  std::string base = ExtRemove(path.empty() ? kDefaultMdbPath : path);
  if (fso.FileExists(base + ".mdb")) {
    platform::RequireAccess(base + ".mdb", R_OK);
    return "Provider=Microsoft.JET.OLEDB.4.0;Data Source=" + base + Tail(".mdb");
  }
  if (fso.FileExists(base + ".accdb")) {
    platform::RequireAccess(base + ".accdb", R_OK);
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + base + Tail(".accdb");
  }
  RequireNoneClosed(base);
  platform::Raise(
      platform::kErrNoAccessDatabase, "接続エラー",
      "Accessデータベースが存在しません。アプリケーションを再インストールしてください。");
}

std::string MdbPathGet(const std::string& path) {
  platform::FileSystemObject fso;
  std::string base = ExtRemove(path.empty() ? kDefaultMdbPath : path);
  if (fso.FileExists(base + ".mdb")) return base + ".mdb";
  if (fso.FileExists(base + ".accdb")) return base + ".accdb";
  RequireNoneClosed(base);
  platform::Raise(platform::kErrNoDatabaseFile, "環境エラー",
                  "指定されたファイルはmdbもaccdbも存在しません。アプリケーションを再インストールし"
                  "てください。");
}

}  // namespace varnel
