// Opening the local database files on the connections of the common state.
#pragma once

#include <memory>

#include "platform/db/connection.h"
#include "platform/text/variant.h"

namespace varnel {

// CnMdb on the local database: 0 when opened, -1 (logged) on failure.
platform::Variant MdbConnect();
// CnMdb2 on the local database: 0 / -1 as MdbConnect.
platform::Variant MdbConnect2();
// CnRewrite on the rewrite database: 0 / -1 as MdbConnect.
platform::Variant MdbConnect3();

// Puts a new connection on the local database into `connection`: true (-1)
// when it was opened, false (0, logged) on failure. `second` is not used.
int MdbConnect_pwd(std::unique_ptr<platform::db::Connection>& connection,
                   const platform::Variant& second);

}  // namespace varnel
