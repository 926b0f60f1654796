// Connection strings of the SQL Server form bound to FreeTDS.
#include "platform/db/provider_binding.h"

#include <gtest/gtest.h>

#include "platform/db/ado_errors.h"
#include "platform/runtime/error.h"
#include "support/odbc_fixture.h"
#include "support/raised_error.h"

namespace varnel::platform::db {
namespace {

// Builds a SQL Server-style string around the given network address and catalog, then binds it
// with empty second and third arguments. The catalog defaults to an ASCII name.
OdbcTarget BindAddress(const std::string& address, const std::string& catalog = "borkelSQL") {
  return BindConnectionString("Provider=SQLOLEDB;Initial Catalog=" + catalog +
                                  ";User ID=sa;Password=5827;Network Address=" + address + ";",
                              "", "");
}

// The address may carry a tcp: prefix, a comma port or an instance name. A comma port wins over
// the instance and is split into Port, and a plain host gets Port=1433. Every binding pins
// TDS_Version, 7.4 unless set otherwise.
TEST(ProviderBindingTest, AddressesReachFreeTdsWithAPinnedProtocol) {
  varnel::testing::OdbcIni ini;  // no data source of these names
  struct Case {
    std::string address, server_and_port;
  } cases[] = {
      {"127.0.0.9", "Server=127.0.0.9;Port=1433;"},
      {"127.0.0.9,1500", "Server=127.0.0.9;Port=1500;"},
      {"tcp:127.0.0.9,1500", "Server=127.0.0.9;Port=1500;"},
      // The instance's port is found by the driver's lookup.
      {"127.0.0.9\\SHOP", "Server=127.0.0.9\\SHOP;Database"},
      {"127.0.0.9\\SHOP,1500", "Server=127.0.0.9;Port=1500;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    OdbcTarget target = BindAddress(c.address);
    EXPECT_EQ(target.kind, DriverKind::FreeTds);
    EXPECT_NE(target.connection_string.find(c.server_and_port), std::string::npos)
        << target.connection_string;
    EXPECT_NE(target.connection_string.find(";TDS_Version=7.4;"), std::string::npos)
        << target.connection_string;
  }
  // SetTdsVersion changes the version that later bindings pin, and an empty string brings back the
  // default 7.4.
  SetTdsVersion("7.1");
  EXPECT_NE(BindAddress("127.0.0.9").connection_string.find(";TDS_Version=7.1;"),
            std::string::npos);
  SetTdsVersion("");
  EXPECT_EQ(TdsVersion(), "7.4");
}

// An ASCII catalog goes into the string as Database. A catalog with characters outside ASCII is
// left out of the string and returned in catalog_after_connect instead.
TEST(ProviderBindingTest, CatalogOutsideAsciiIsChosenAfterTheConnect) {
  varnel::testing::OdbcIni ini;
  OdbcTarget ascii = BindAddress("127.0.0.9", "borkelSQL");
  EXPECT_NE(ascii.connection_string.find("Database=borkelSQL;"), std::string::npos);
  EXPECT_EQ(ascii.catalog_after_connect, "");
  OdbcTarget japanese = BindAddress("127.0.0.9", "認証");
  EXPECT_EQ(japanese.connection_string.find("Database"), std::string::npos);
  EXPECT_EQ(japanese.catalog_after_connect, "認証");
}

TEST(ProviderBindingTest, AMalformedPortIsAFaultOfTheConfiguration) {
  varnel::testing::OdbcIni ini;
  // An empty, non-numeric or out-of-range port, or text after the port, is rejected.
  for (const std::string address : {"127.0.0.9,", "127.0.0.9,14x3", "127.0.0.9,70000",
                                    "127.0.0.9,1433;Initial Catalog=other"}) {
    SCOPED_TRACE(address);
    // The address is double-quoted so its ';' stays inside the one value. The failure is
    // provider-not-found, and its description carries the address.
    Error e = varnel::testing::ErrorOf([&] { BindAddress("\"" + address + "\""); });
    EXPECT_EQ(e.Number(), adErrProviderNotFound);
    EXPECT_NE(e.Description().find(address), std::string::npos) << e.Description();
  }
}

}  // namespace
}  // namespace varnel::platform::db
