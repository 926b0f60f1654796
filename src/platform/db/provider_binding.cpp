#include "platform/db/provider_binding.h"

#include <charconv>
#include <filesystem>

#include "platform/db/ado_errors.h"
#include "platform/db/connection_string.h"
#include "platform/db/database_file.h"
#include "platform/db/odbc_error.h"
#include "platform/db/sql_server_address.h"
#include "platform/db/sqlite_extension.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

constexpr long kDefaultLoginTimeout = 15;
constexpr const char* kDefaultTdsVersion = "7.4";

std::string& TdsVersionSetting() {
  static std::string version = kDefaultTdsVersion;
  return version;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The catalog goes into the login when the driver carries it intact.
void AddCatalog(OdbcConnectionString& odbc, OdbcTarget& target, const std::string& catalog) {
  if (catalog.empty()) return;
  if (IsAscii(catalog)) {
    odbc.Add("Database", catalog);
  } else {
    target.catalog_after_connect = catalog;
  }
}

std::string FirstOf(const ConnectionAttributes& a, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (a.Has(key)) return a.Get(key);
  }
  return {};
}

// `sync_pragma`: a data source's own SyncPragma, empty when it has none.
void AddSqliteOptions(OdbcConnectionString& odbc, const std::string& sync_pragma = {}) {
  std::string extension = SqliteExtensionPath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(extension, ec)) {
    RaiseConfiguration("SQLite 拡張モジュールが見つかりません: " + extension);
  }
  // A missing file is an error, never a new empty database.
  odbc.Add("NoCreat", "1").Add("LoadExt", extension);
  // Rows are stepped as they are fetched, not copied whole into the driver
  // first: a record set then costs its snapshot alone.
  odbc.Add("StepAPI", "1");
  // The driver's own default (NORMAL) with a rollback journal can lose or
  // corrupt the file when the shop PC loses power during a commit, and FULL
  // leaves the commit's last step, the removal of the -journal file,
  // unsynced: a cut brings it back and rolls the commit back. EXTRA syncs
  // the folder after it. The file stays in its rollback-journal mode, not
  // WAL: the Windows peers and the uploads copy the file alone, and a -wal
  // file beside it would hold commits the copy lacks.
  if (sync_pragma.empty()) odbc.Add("SyncPragma", "EXTRA");
}

OdbcTarget BindSqlServer(const ConnectionAttributes& a, std::string_view user,
                         std::string_view password) {
  OdbcTarget target;
  std::string address = FirstOf(a, {"Network Address", "Data Source", "Server", "Addr"});
  std::string catalog = FirstOf(a, {"Initial Catalog", "Database"});
  std::string uid = !user.empty() ? std::string(user) : FirstOf(a, {"User ID", "UID"});
  std::string pwd = !password.empty() ? std::string(password) : FirstOf(a, {"Password", "PWD"});
  target.secrets = {pwd};
  target.address = address;

  target.login_timeout = kDefaultLoginTimeout;
  std::string timeout = a.Get("Connect Timeout");
  long seconds = 0;
  auto [end, ec] = std::from_chars(timeout.data(), timeout.data() + timeout.size(), seconds);
  if (ec == std::errc() && end == timeout.data() + timeout.size() && seconds >= 0) {
    target.login_timeout = seconds;
  }

  OdbcConnectionString odbc;
  if (auto source = FindDataSource(address)) {
    // The address is a client alias: its data source says where the server
    // is. Its attributes go to the driver directly, as read just now.
    target.kind = source->kind;
    odbc.Add("Driver", source->driver);
    std::string database = source->Get("Database");
    bool has_catalog = database.find("{catalog}") != std::string::npos;
    for (std::size_t at = database.find("{catalog}"); at != std::string::npos;
         at = database.find("{catalog}", at + catalog.size())) {
      database.replace(at, 9, catalog);
    }
    if (!has_catalog && source->kind != DriverKind::Sqlite && !catalog.empty()) {
      database = catalog;
    }
    for (const auto& [key, value] : source->attributes) {
      bool ours = EqualsNoCase(key, "Database") || EqualsNoCase(key, "ClientCharset") ||
                  EqualsNoCase(key, "NoCreat") || EqualsNoCase(key, "LoadExt") ||
                  (EqualsNoCase(key, "UID") && !uid.empty()) ||
                  (EqualsNoCase(key, "PWD") && !pwd.empty());
      if (EqualsNoCase(key, "PWD") || EqualsNoCase(key, "Password")) {
        target.secrets.push_back(value);
      }
      if (!ours) odbc.Add(key, value);
    }
    if (source->kind == DriverKind::Sqlite) {
      if (!database.empty()) odbc.Add("Database", database);
      // The driver's own message for a missing file says only "connect failed".
      // A catalog the server lacks refuses the login, as a server does; a
      // data source without its file is a fault of the configuration.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(database, ec)) {
        std::string text = "データベース ファイルが見つかりません: " + database;
        if (has_catalog) throw Error(kErrLoginRefused, kOdbcSource, text, "42000", 4060);
        RaiseConfiguration(text);
      }
      AddSqliteOptions(odbc, source->Get("SyncPragma"));
    } else {
      if (source->kind == DriverKind::FreeTds) {
        AddCatalog(odbc, target, database);
        if (source->Get("TDS_Version").empty()) odbc.Add("TDS_Version", TdsVersion());
      } else if (!database.empty()) {
        odbc.Add("Database", database);
      }
      if (!uid.empty()) odbc.Add("UID", uid);
      if (!pwd.empty()) odbc.Add("PWD", pwd);
      if (source->kind == DriverKind::FreeTds) odbc.Add("ClientCharset", "UTF-8");
    }
    target.connection_string = odbc.str();
    return target;
  }

  // "host", "host,port", "host\instance" (its port found by the driver's
  // instance lookup) or "host\instance,port" (the port wins).
  const ServerAddress server = ParseServerAddress(address);
  target.kind = DriverKind::FreeTds;
  odbc.Add("Driver", "FreeTDS").Add("Server", server.server);
  if (server.port != 0) odbc.Add("Port", std::to_string(server.port));
  AddCatalog(odbc, target, catalog);
  if (!uid.empty()) odbc.Add("UID", uid);
  if (!pwd.empty()) odbc.Add("PWD", pwd);
  odbc.Add("TDS_Version", TdsVersion()).Add("ClientCharset", "UTF-8");
  target.connection_string = odbc.str();
  return target;
}

OdbcTarget BindAccessFile(const ConnectionAttributes& a) {
  OdbcTarget target;
  target.secrets = {a.Get("Jet OLEDB:Database Password"), a.Get("Password")};
  std::string source = a.Get("Data Source");
  std::string file = MapPath(source);
  OdbcConnectionString odbc;
  switch (DetectDatabaseFile(file)) {
    case DatabaseFileKind::Missing:
      Raise(kEFail, kOdbcSource, "データベース ファイルが見つかりません: " + source);
    case DatabaseFileKind::Other:
      Raise(kEFail, kOdbcSource, "データベースの形式を認識できません: " + source);
    case DatabaseFileKind::Sqlite:
      target.kind = DriverKind::Sqlite;
      odbc.Add("Driver", "SQLite3").Add("Database", file);
      AddSqliteOptions(odbc);
      break;
    case DatabaseFileKind::Jet:
      // No writer of Jet files exists here: such a file is read, never written.
      target.kind = DriverKind::Mdb;
      target.read_only = true;
      odbc.Add("Driver", "MDBTools").Add("DBQ", file);
      break;
  }
  target.connection_string = odbc.str();
  return target;
}

// Without a provider (or with the ODBC provider) the string is an ODBC one.
OdbcTarget BindOdbc(const ConnectionAttributes& a, std::string_view user,
                    std::string_view password) {
  OdbcTarget target;
  OdbcConnectionString odbc;
  for (const auto& [key, value] : a.items()) {
    if (EqualsNoCase(key, "Provider")) continue;
    if (EqualsNoCase(key, "PWD") || EqualsNoCase(key, "Password")) target.secrets.push_back(value);
    odbc.Add(key, value);
  }
  if (!user.empty()) odbc.Add("UID", user);
  if (!password.empty()) odbc.Add("PWD", password);
  target.secrets.emplace_back(password);
  std::string dsn = a.Get("DSN");
  auto source = dsn.empty() ? std::nullopt : FindDataSource(dsn);
  target.kind = source ? source->kind : KindOfDriver(a.Get("Driver"));
  if (target.kind == DriverKind::Sqlite) AddSqliteOptions(odbc);
  target.connection_string = odbc.str();
  return target;
}

}  // namespace

OdbcTarget BindConnectionString(std::string_view connection_string, std::string_view user,
                                std::string_view password) {
  ConnectionAttributes a = ConnectionAttributes::Parse(connection_string);
  std::string provider = a.Get("Provider");
  if (EqualsNoCase(provider, "SQLOLEDB") || StartsWithNoCase(provider, "SQLOLEDB.")) {
    return BindSqlServer(a, user, password);
  }
  if (StartsWithNoCase(provider, "Microsoft.Jet.OLEDB.") ||
      StartsWithNoCase(provider, "Microsoft.ACE.OLEDB.")) {
    return BindAccessFile(a);
  }
  if (provider.empty() || StartsWithNoCase(provider, "MSDASQL")) {
    return BindOdbc(a, user, password);
  }
  Raise(adErrProviderNotFound, kConnectionSource, "プロバイダが見つかりません: " + provider);
}

void SetTdsVersion(std::string version) {
  TdsVersionSetting() = version.empty() ? kDefaultTdsVersion : std::move(version);
}

std::string TdsVersion() { return TdsVersionSetting(); }

}  // namespace varnel::platform::db
