// The one mapping from ODBC diagnostics to the error a failure raises: only a
// connection that could not be made or broke is E_FAIL, which callers retry.
#include "platform/db/odbc_error.h"

#include <gtest/gtest.h>

#include "platform/db/ado_errors.h"
#include "platform/runtime/error.h"

namespace varnel::platform::db {
namespace {

// The generic connect failure a driver adds after a more specific diagnostic. Cases that list it
// second show that the first diagnostic decides the error.
const Diagnostic kUnableToConnect{"08001", 0,
                                  "[FreeTDS][SQL Server]Unable to connect to data source"};

// The same SQLSTATE can map differently by phase: 42000 while connecting is a refused login, but
// after the login it is a command error. 08S01 and HYT00 are E_FAIL in both phases, and IM002 or
// 01000 while connecting means the provider is not found.
TEST(OdbcErrorTest, DiagnosticSetsMapToOneErrorEach) {
  struct Case {
    const char* what;
    std::vector<Diagnostic> diagnostics;
    bool connecting;
    long number;
    const char* sqlstate;  // kept beside the description
    long native;
  } cases[] = {
      {"no connection could be made", {kUnableToConnect}, true, kEFail, "08001", 0},
      {"refused port",
       {{"08S01", 20009, "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable"},
        kUnableToConnect},
       true,
       kEFail,
       "08S01",
       20009},
      {"login time-out",
       {{"HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"}, kUnableToConnect},
       true,
       kEFail,
       "HYT00",
       0},
      {"wrong password",
       {{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."}, kUnableToConnect},
       true,
       kErrLoginRefused,
       "42000",
       18456},
      {"invalid authorization", {{"28000", 0, "Login failed"}}, true, kErrLoginRefused, "28000", 0},
      {"catalog the login cannot open",
       {{"42000", 4060, "Cannot open database \"x\" requested by the login. The login failed."},
        kUnableToConnect},
       true,
       kErrLoginRefused,
       "42000",
       4060},
      {"data source not found",
       {{"IM002", 0,
         "[unixODBC][Driver Manager]Data source name not found and no default driver specified"}},
       true,
       adErrProviderNotFound,
       "IM002",
       0},
      {"driver library missing",
       {{"01000", 0, "[unixODBC][Driver Manager]Can't open lib 'FreeTDS' : file not found"}},
       true,
       adErrProviderNotFound,
       "01000",
       0},
      {"connection broke during a statement",
       {{"08S01", 20004, "[FreeTDS][SQL Server]Read from the server failed"}},
       false,
       kEFail,
       "08S01",
       20004},
      {"query time-out", {{"HYT00", 0, "Timeout expired"}}, false, kEFail, "HYT00", 0},
      {"missing table",
       {{"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'x'."}},
       false,
       kErrCommand,
       "42S02",
       208},
      {"no such database after the login",
       {{"42000", 911, "Database 'x' does not exist."}},
       false,
       kErrCommand,
       "42000",
       911},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // An empty secret list leaves the text unredacted. RaiseDiagnostics must throw, so reaching
      // the next line counts as a failure.
      RaiseDiagnostics(c.diagnostics, {}, c.connecting);
      ADD_FAILURE() << "nothing raised";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number);
      // SQLSTATE and native code come from the first diagnostic, even when a later one is the
      // generic connect failure.
      EXPECT_EQ(e.SqlState(), c.sqlstate);
      EXPECT_EQ(e.NativeError(), c.native);
      EXPECT_EQ(e.Source(), kOdbcSource);
      // Whatever else is joined, the description must contain the first diagnostic's message.
      EXPECT_NE(e.Description().find(c.diagnostics.front().message), std::string::npos)
          << e.Description();
    }
  }
}

TEST(OdbcErrorTest, DescriptionJoinsMessagesOnceWithoutSecrets) {
  try {
    RaiseDiagnostics({{"42000", 18456, "Login failed for pw-77."},
                      {"42000", 18456, "Login failed for pw-77."},
                      kUnableToConnect},
                     {"pw-77"}, true);
  } catch (const Error& e) {
    // The repeated login message appears once, the secret becomes four asterisks, and the distinct
    // messages are joined by one space in diagnostic order.
    EXPECT_EQ(e.Description(),
              "Login failed for ****. [FreeTDS][SQL Server]Unable to connect to data source");
  }
}

TEST(RedactTest, HidesEveryOccurrenceOfEverySecret) {
  // The empty secret in the list masks nothing extra, while every occurrence of each non-empty
  // secret becomes four asterisks. With no secrets the text passes through unchanged.
  EXPECT_EQ(Redact("login pw1 failed (pw1) for pw2", {"pw1", "", "pw2"}),
            "login **** failed (****) for ****");
  EXPECT_EQ(Redact("nothing", {}), "nothing");
}

}  // namespace
}  // namespace varnel::platform::db
