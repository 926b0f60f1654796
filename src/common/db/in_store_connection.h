// The connection string of the in-store server, as the start-up opens it.
#pragma once

#include <string>

namespace varnel {

// The catalog of the shop's data on the in-store server.
inline constexpr const char* kInStoreCatalog = "borkelSQL";

// "Provider=SQLOLEDB;Initial Catalog=borkelSQL;User ID=sa;Password=...;
// Network Address=<address>;" with the in-store password of the credentials
// file. Values are quoted as connection strings require, so a password or an
// address holding ";" cannot cut the string or add attributes to it.
std::string InStoreConnectionString(const std::string& address);

}  // namespace varnel
