// Where an SQL server address leads, as a connection binds it: the host and
// port a look at the server probes.
#include "platform/db/sql_server_address.h"

#include <gtest/gtest.h>

#include "platform/db/tds_prelogin.h"
#include "support/odbc_fixture.h"

namespace varnel::platform::db {
namespace {

using Kind = SqlServerLocation::Kind;

TEST(SqlServerAddress, AddressesAndDataSourcesAsAConnectionBindsThem) {
  testing::OdbcIni ini;
  ini.AddSqliteCatalogSource("DEMOSV", "/srv/shop");
  ini.AddFreeTdsSource("TDSSV", "10.0.0.9", 1500);
  ini.AddDataSource("OTHERSV", "Driver=PostgreSQL\nServer=10.0.0.8\n");
  const struct {
    const char* address;
    Kind kind;
    const char* host;
    int port;
    const char* instance;
    const char* file;
  } cases[] = {
      {"10.0.0.1", Kind::kTcp, "10.0.0.1", 1433, "", ""},
      {"tcp:10.0.0.1,1500", Kind::kTcp, "10.0.0.1", 1500, "", ""},
      {"shopsv\\SQLEXPRESS", Kind::kInstance, "shopsv", 0, "SQLEXPRESS", ""},
      {"shopsv\\SQLEXPRESS,1600", Kind::kTcp, "shopsv", 1600, "", ""},
      {"shopsv,port", Kind::kMalformed, "", 0, "", ""},
      {"", Kind::kMalformed, "", 0, "", ""},
      {"DEMOSV", Kind::kFile, "", 0, "", "/srv/shop/borkelSQL.sqlite"},
      {"TDSSV", Kind::kTcp, "10.0.0.9", 1500, "", ""},
      {"OTHERSV", Kind::kOther, "", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const SqlServerLocation where = LocateSqlServer(c.address, "borkelSQL");
    EXPECT_EQ(where.kind, c.kind);
    EXPECT_EQ(where.address.host, c.host);
    EXPECT_EQ(where.address.port, c.port);
    EXPECT_EQ(where.address.instance, c.instance);
    EXPECT_EQ(where.file, c.file);
    EXPECT_EQ(where.problem.empty(), c.kind != Kind::kMalformed) << where.problem;
  }
}

// The first packet as MS-TDS lays it out: header with its length, then the
// option list that points at the version and the encryption byte.
TEST(TdsPrelogin, PacketAndReply) {
  const std::string packet = TdsPreloginPacket();
  ASSERT_EQ(packet.size(), 26u);
  EXPECT_EQ(packet[0], 0x12);
  EXPECT_EQ((static_cast<unsigned char>(packet[2]) << 8) | static_cast<unsigned char>(packet[3]),
            26);
  EXPECT_EQ(packet[8 + 17], 0x02);  // encryption not supported
  EXPECT_TRUE(IsTdsReply(std::string("\x04\x01\x00\x25\x00\x00\x01\x00", 8)));
  EXPECT_FALSE(IsTdsReply("220 FTP ready\r\n"));
  EXPECT_FALSE(IsTdsReply(std::string("\x04\x01", 2)));
}

}  // namespace
}  // namespace varnel::platform::db
