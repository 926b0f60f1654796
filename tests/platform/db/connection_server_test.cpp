// SQLOLEDB connection strings: through a configured data source (client
// alias) standing in for a server, or through FreeTDS to the address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/db/ado_errors.h"
#include "platform/db/connection.h"
#include "platform/db/odbc_error.h"
#include "platform/runtime/error.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/raised_error.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

using varnel::testing::ClosedLoopbackPort;
using varnel::testing::OdbcIni;
using varnel::testing::SilentListener;
using varnel::testing::SqliteExec;
using varnel::testing::SqliteQuery;
using varnel::testing::TdsServer;
using varnel::testing::TdsServerOptions;
using varnel::testing::TempDir;

// As the central connect procedure writes it.
std::string CentralString(const std::string& address, const std::string& catalog,
                          const std::string& password) {
  // The values are spliced in without quoting, so a password containing ';' or braces reaches the
  // parser exactly as typed.
  return "Provider=SQLOLEDB;Initial Catalog=" + catalog + ";User ID=NinsyoID;Password=" + password +
         ";Network Address=" + address + "; Connect Timeout=600 ; Network Library=dbmssocn;";
}

Error OpenError(Connection& cn, const std::string& text) {
  // Runs Open and returns the Error it raises, so a test can check the number and the description.
  return varnel::testing::ErrorOf([&] { cn.Open(text); });
}

// The data source names a folder, and Initial Catalog picks the file <catalog>.sqlite inside it,
// as the two catalogs here show.
TEST(DataSourceTest, CatalogAliasOpensOneFilePerCatalog) {
  TempDir dir;
  SqliteExec(dir / "認証.sqlite",
             "CREATE TABLE ログインテーブル (サーバ名 TEXT, 登録日 DATETIME);"
             "INSERT INTO ログインテーブル VALUES ('central', '2026-12-13 10:00:00'),"
             " ('backup', '2026-12-12 10:00:00');");
  SqliteExec(dir / "バージョンアップ管理.sqlite", "CREATE TABLE バージョン管理テーブル (x TEXT);");
  OdbcIni ini;
  ini.AddSqliteCatalogSource("CENTRAL", dir.path());

  Connection cn;
  // The password contains ';' and braces and goes into the string unquoted.
  cn.Open(CentralString("CENTRAL", "認証", "pw;with{odd}chars"));
  cn.SetCursorLocation(adUseClient);
  cn.SetCommandTimeout(600);
  // The extension is loaded on data-source connections too.
  Recordset rs = cn.Execute(
      "SELECT top 1 サーバ名 from ログインテーブル"
      " where convert(char(10),登録日,111) = '2026/12/13'");
  // Only the row dated 2026-12-13 matches convert(..., 111) = '2026/12/13', so exactly one row
  // comes back.
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs("サーバ名").ToText(), "central");
  cn.Close();

  // The same Connection opens again after Close, this time with an empty password, and reaches the
  // other catalog's file.
  cn.Open(CentralString("CENTRAL", "バージョンアップ管理", ""));
  cn.Execute("insert into バージョン管理テーブル (x) values ('v')");
  EXPECT_EQ(
      SqliteQuery(dir / "バージョンアップ管理.sqlite", "select x from バージョン管理テーブル"),
      (std::vector<std::vector<std::string>>{{"v"}}));

  // A catalog the server lacks refuses the login, as a server does; no new
  // database appears.
  Connection other;
  Error e = OpenError(other, CentralString("CENTRAL", "無い", "pw"));
  EXPECT_EQ(e.Number(), kErrLoginRefused);
  // The description names the file that was looked for.
  EXPECT_NE(e.Description().find("無い.sqlite"), std::string::npos) << e.Description();
  EXPECT_FALSE(std::filesystem::exists(dir / "無い.sqlite"));
}

TEST(DataSourceTest, ANameDefinedAgainIsReadAgain) {
  // Each odbc.ini of a test may reuse a name another one gave a different
  // file: the definition in force is the one read.
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    SqliteExec(dir / "a.sqlite",
               "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('" + std::to_string(i) + "');");
    OdbcIni ini;
    ini.AddSqliteSource("REDEFINED", dir / "a.sqlite");
    Connection cn;
    cn.Open("Provider=SQLOLEDB;Network Address=REDEFINED;Initial Catalog=x;");
    // The values 0 and then 1 show that the second definition was read, not the first one reused.
    EXPECT_EQ(cn.Execute("select v from t")("v").ToText(), std::to_string(i));
  }
}

// A plain source points at one file, so the catalog name "borkelSQL" selects nothing and the
// configured file opens.
TEST(DataSourceTest, PlainSqliteSourceOpens) {
  TempDir dir;
  SqliteExec(dir / "store.sqlite", "CREATE TABLE 元金管理テーブル (登録日 TEXT);");
  OdbcIni ini;
  ini.AddSqliteSource("SVDB1", dir / "store.sqlite");
  Connection cn;
  cn.Open(
      "Provider=SQLOLEDB;Network Address=SVDB1;Initial Catalog=borkelSQL;User ID=sa;"
      "Password=x;");
  EXPECT_EQ(cn.Execute("select 登録日 From 元金管理テーブル").RecordCount(), 0);
}

TEST(FreeTdsTest, ClosedPortFailsAtOnceWithEFail) {
  // Nothing listens on this loopback port, so the connect is refused at once.
  int port = ClosedLoopbackPort();
  OdbcIni ini;
  ini.AddFreeTdsSource("INSTORE", "127.0.0.1", port);
  // A distinctive password, so that its absence from the error text can be checked.
  const std::string secret = "Zq7secretPw";
  // By address (host,port) and by data source; the connect timeout of 600 s
  // never comes into play for a refused connection.
  for (const std::string& address : {"127.0.0.1," + std::to_string(port), std::string("INSTORE")}) {
    SCOPED_TRACE(address);
    Connection cn;
    Error e = OpenError(cn, CentralString(address, "認証", secret));
    EXPECT_EQ(e.Number(), kEFail);
    EXPECT_FALSE(e.Description().empty());
    EXPECT_EQ(e.Description().find(secret), std::string::npos) << e.Description();
    // After a failed Open the connection is left closed.
    EXPECT_EQ(cn.State(), adStateClosed);
  }
}

// The in-store form of the string, to the SQL Server test double.
std::string InStoreString(const std::string& address, const std::string& catalog,
                          const std::string& password, const std::string& tail = "") {
  // Address may be host,port, a data-source name or host\instance; tail appends extra attributes
  // such as a Connect Timeout.
  return "Provider=SQLOLEDB;Initial Catalog=" + catalog + ";User ID=sa;Password=" + password +
         ";Network Address=" + address + ";" + tail;
}

TEST(FreeTdsTest, RefusedLoginIsNotALostConnection) {
  TempDir dir;
  // The test server keeps its catalogs under dir.
  TdsServer server(dir.path());
  Connection cn;
  Error e = OpenError(cn, InStoreString(server.address(), "borkelSQL", "Wrong-Pw-77"));
  EXPECT_EQ(e.Number(), kErrLoginRefused);
  // The native error and the message come from the server's login reply; the password must not
  // appear in the description.
  EXPECT_EQ(e.NativeError(), 18456);
  EXPECT_NE(e.Description().find("Login failed for user 'sa'."), std::string::npos)
      << e.Description();
  EXPECT_EQ(e.Description().find("Wrong-Pw-77"), std::string::npos);
  EXPECT_EQ(cn.State(), adStateClosed);
  // Exactly one refused login is counted, so the client did not retry it.
  EXPECT_EQ(server.RefusedLogins(), 1);

  // The same Connection opens after the refusal once the right password is given.
  cn.Open(InStoreString(server.address(), "borkelSQL", "5827"));
  EXPECT_EQ(cn.State(), adStateOpen);
}

TEST(FreeTdsTest, ServerThatNeverAnswersFailsAtTheLoginTimeout) {
  // The driver's automatic protocol fallback would wait here for ever.
  SilentListener listener;
  Connection cn;
  Error e = OpenError(cn, InStoreString("127.0.0.1," + std::to_string(listener.port()), "borkelSQL",
                                        "5827", "Connect Timeout=2;"));
  EXPECT_EQ(e.Number(), kEFail);
  // SQLSTATE HYT00 marks a timeout, not a refused connection.
  EXPECT_EQ(e.SqlState(), "HYT00") << e.Description();
}

TEST(FreeTdsTest, JapaneseCatalogsArriveIntact) {
  TempDir dir;
  TdsServer server(dir.path(), {"sa", "5827", true});
  // The login itself goes to the default catalog first.
  SqliteExec(server.Catalog("master"), "select 1");
  SqliteExec(
      server.Catalog("バージョンアップ管理"),
      "CREATE TABLE バージョン管理テーブル (PC名 varchar(20)); INSERT INTO バージョン管理テーブル"
      " VALUES ('レジ1');");
  Connection cn;
  cn.Open(InStoreString(server.address(), "バージョンアップ管理", "5827"));
  cn.SetCursorLocation(adUseClient);
  Recordset rs = cn.Execute("select PC名, db_name() as 名前 from バージョン管理テーブル");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs("PC名").ToText(), "レジ1");
  // db_name() reports the Japanese catalog name unchanged, which shows that it arrived intact.
  EXPECT_EQ(rs("名前").ToText(), "バージョンアップ管理");

  // One the server lacks is refused, and no catalog appears for it.
  Connection other;
  Error e = OpenError(other, InStoreString(server.address(), "認証", "5827"));
  EXPECT_EQ(e.Number(), kErrLoginRefused);
  EXPECT_EQ(other.State(), adStateClosed);
  // The refused catalog leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(server.Catalog("認証")));
}

TEST(FreeTdsTest, MissingDriverIsAFaultOfTheConfiguration) {
  OdbcIni ini;
  // The Driver path does not exist.
  ini.AddDataSource("NODRIVER", "Driver=/nonexistent/libtdsodbc.so\nServer=127.0.0.1\n");
  Connection cn;
  Error e = OpenError(cn, InStoreString("NODRIVER", "borkelSQL", "5827"));
  EXPECT_NE(e.Number(), kEFail);
  // A driver that cannot be loaded reports adErrProviderNotFound, which is distinct from kEFail,
  // and names the path it tried.
  EXPECT_EQ(e.Number(), adErrProviderNotFound);
  EXPECT_NE(e.Description().find("/nonexistent/libtdsodbc.so"), std::string::npos)
      << e.Description();
}

// SQL Server's browser service on loopback: answers every instance query
// with the given TCP port.
class BrowserStandIn {
 public:
  // Binds UDP port 1434 on loopback. If the socket or the bind fails, bound_ stays false and no
  // thread starts, so the destructor only closes the descriptor.
  explicit BrowserStandIn(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(1434);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!bound_) return;
    // The thread serves until recvfrom returns zero or an error, or until the stop byte arrives.
    // Each other datagram is recorded without its first byte and answered.
    thread_ = std::thread([this, port] {
      char request[512];
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      ssize_t n;
      while ((n = recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&peer),
                           &length)) > 0) {
        if (request[0] == '\xff') break;  // the stop signal of the destructor
        // n is at least 1 here, so n - 1 is never negative.
        queries_.emplace_back(request + 1, static_cast<std::size_t>(n - 1));
        std::string body = "ServerName;SHOPPC;InstanceName;SHOP;IsClustered;No;Version;15.0;tcp;" +
                           std::to_string(port) + ";;";
        // The reply is one byte, then the body length as two bytes (low byte first), then the
        // body. For example, a body of 80 bytes sends 0x50 and then 0x00.
        std::string reply(1, '\x05');
        reply += static_cast<char>(body.size() & 0xff);
        reply += static_cast<char>(body.size() >> 8);
        reply += body;
        sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer), length);
      }
    });
  }
  // Sends the stop byte from a fresh socket so that the blocked recvfrom returns. The thread is
  // joined before fd_ is closed, so it never reads a closed descriptor.
  ~BrowserStandIn() {
    if (bound_) {
      int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(1434);
      sendto(s, "\xff", 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
      close(s);
      thread_.join();
    }
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }
  const std::vector<std::string>& queries() const { return queries_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
  std::thread thread_;
  std::vector<std::string> queries_;
};

TEST(FreeTdsTest, NamedInstanceIsFoundThroughTheBrowserService) {
  TempDir dir;
  TdsServer server(dir.path());
  BrowserStandIn browser(server.port());
  // The test is skipped rather than failed when another process holds the port.
  if (!browser.bound()) GTEST_SKIP() << "UDP port 1434 of loopback is taken";
  Connection cn;
  // The address names an instance, not a port, so the port has to come from the browser service.
  cn.Open(InStoreString("127.0.0.1\\SHOP", "borkelSQL", "5827"));
  EXPECT_EQ(cn.State(), adStateOpen);
  cn.Close();
  ASSERT_FALSE(browser.queries().empty());
  // Queries are stored without their first byte, so they begin with the instance name.
  EXPECT_EQ(browser.queries().front().substr(0, 4), "SHOP");
}

}  // namespace
}  // namespace varnel::platform::db
