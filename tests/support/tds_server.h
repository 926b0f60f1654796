// The shared SQL Server test double (TDS over SQLite files, loopback only),
// started for one test and stopped with it. The real FreeTDS driver talks
// to it, so the SQL Server path of the data layer is tested end to end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::testing {

struct TdsServerOptions {
  std::string user = "sa";
  std::string password = "5827";
  bool no_create = false;  // a missing catalog is refused (4060), not created
};

class TdsServer {
 public:
  // Catalog D is the SQLite file `dir`/D.db. Throws std::runtime_error when
  // the double cannot be found or does not start.
  explicit TdsServer(std::filesystem::path dir, TdsServerOptions options = {});
  ~TdsServer();
  TdsServer(const TdsServer&) = delete;
  TdsServer& operator=(const TdsServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1,port": the address form of a connection string.
  std::string address() const;
  // The SQLite file of a catalog.
  std::filesystem::path Catalog(const std::string& name) const;

  // Statement texts the server received, in order (SQL batches and the
  // statement of RPCs), read from its log.
  std::vector<std::string> Statements() const;
  // Logins the server refused so far.
  int RefusedLogins() const;
  // The whole log (for failure messages).
  std::string Log() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace varnel::testing
