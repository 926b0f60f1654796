/*
 * Builds the in-store server's connection string from the fixed catalog, the sa login and the
 * credentials file's in-store password, each value quoted by ConnectionStringValue.
 */
#include "common/db/in_store_connection.h"

#include "config/credentials.h"
#include "platform/db/connection_string.h"

namespace varnel {

std::string InStoreConnectionString(const std::string& address) {
  using platform::db::ConnectionStringValue;
  return std::string("Provider=SQLOLEDB;") + "Initial Catalog=" + kInStoreCatalog +
         ";User ID=sa;Password=" + ConnectionStringValue(GetCredential(kInStorePassword)) + ";" +
         "Network Address=" + ConnectionStringValue(address) + ";";
}

}  // namespace varnel
