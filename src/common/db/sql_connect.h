// The two central server connections, CnSql and CnSql2. They only open: a
// connection that is already open is neither tested nor closed here.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The connection string of a central connection: provider, catalog, login,
// password and address, then `tail` ("; Connect Timeout=600 ; ...").
std::string CentralConnectionString(const std::string& address, const std::string& login,
                                    const std::string& password, const std::string& catalog,
                                    const std::string& tail);

// Opens CnSql (client cursor, command timeout 600 s). 0 when opened, -1 when
// not; failures are logged with the address.
int SqlConnect(const std::string& address, const std::string& login, const std::string& password,
               const std::string& catalog);

// Opens CnSql2. Note the opposite sense: true (-1) when opened, false (0) when
// not; failures are logged without the address.
std::int16_t SqlConnect2(const std::string& address, const std::string& login,
                         const std::string& password, const std::string& catalog);

}  // namespace varnel
