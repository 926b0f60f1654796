// The store's row of the central login, looked up on a connection of its own
// within a bound: for a look at the shop that must not wait the central
// connection's 600 s, log, or change the common state as LoginCheck does.
#pragma once

#include <optional>
#include <string>

namespace varnel {

struct LoginRow {
  std::string server;    // サーバ名
  std::string database;  // DB名
  std::string ftp_port;  // FTPPort, as text
  std::string ftp_user;  // ftpid
};

// Logs in to the authentication catalog at `address` as the central login
// does, with `seconds` as connect and command timeout, and reads the store's
// row; nothing when the catalog holds none. Raises the data layer's error
// when the login or the query fails.
std::optional<LoginRow> LookUpLogin(const std::string& address, const std::string& kaiin_no,
                                    int seconds);

}  // namespace varnel
