#include "access/access_lib.h"

#include "access/dummy.h"
#include "config/credentials.h"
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

}  // namespace

std::string MdbConnStrGet(const std::string& path) {
  platform::FileSystemObject fso;
  std::string base = ExtRemove(path.empty() ? kDefaultMdbPath : path);
  if (fso.FileExists(base + ".mdb")) {
    return "Provider=Microsoft.JET.OLEDB.4.0;Data Source=" + base + Tail(".mdb");
  }
  if (fso.FileExists(base + ".accdb")) {
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + base + Tail(".accdb");
  }
  platform::Raise(
      platform::kErrNoAccessDatabase, "接続エラー",
      "Accessデータベースが存在しません。アプリケーションを再インストールしてください。");
}

std::string MdbPathGet(const std::string& path) {
  platform::FileSystemObject fso;
  std::string base = ExtRemove(path.empty() ? kDefaultMdbPath : path);
  if (fso.FileExists(base + ".mdb")) return base + ".mdb";
  if (fso.FileExists(base + ".accdb")) return base + ".accdb";
  platform::Raise(platform::kErrNoDatabaseFile, "環境エラー",
                  "指定されたファイルはmdbもaccdbも存在しません。アプリケーションを再インストールし"
                  "てください。");
}

}  // namespace varnel
