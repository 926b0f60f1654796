/*
 * Splits an SQL Server address of the form host, host\instance or host,port (with an optional tcp:
 * prefix) into its parts. It locates a server either through a configured data source of that name
 * or by parsing the address text itself. ParseServerAddress raises a configuration error on a bad
 * port. LocateSqlServer catches any error and reports it as a malformed location carrying the
 * error's description.
 */
#include "platform/db/sql_server_address.h"

#include <charconv>

#include "platform/db/data_source.h"
#include "platform/db/odbc_error.h"
#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

constexpr int kDefaultPort = 1433;

// A port as written after the comma of "host,port": 0 when it is none.
int PortOf(std::string_view text) {
  // Only the whole text as a number from 1 to 65535 counts: "1433x", "0" and "70000" all give 0.
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) {
    return 0;
  }
  return port;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a replacement that itself contains `from` is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

ServerAddress ParseServerAddress(std::string_view address) {
  ServerAddress parsed;
  std::string host(address);
  if (StartsWithNoCase(host, "tcp:")) host.erase(0, 4);
  // With a comma the port wins over the instance: "db\main,1500" gives host and server "db", port
  // 1500, and no instance.
  if (std::size_t comma = host.find(','); comma != std::string::npos) {
    parsed.port = PortOf(std::string_view(host).substr(comma + 1));
    if (parsed.port == 0) {
      RaiseConfiguration("サーバーのアドレスが正しくありません: " + std::string(address));
    }
    host.resize(comma);
    // The port wins over the instance.
    if (std::size_t slash = host.find('\\'); slash != std::string::npos) host.resize(slash);
    parsed.server = parsed.host = host;
  } else if (std::size_t slash = host.find('\\'); slash != std::string::npos) {
    parsed.server = host;
    parsed.host = host.substr(0, slash);
    parsed.instance = host.substr(slash + 1);
  } else {
    parsed.server = parsed.host = host;
    parsed.port = kDefaultPort;
  }
  return parsed;
}

SqlServerLocation LocateSqlServer(std::string_view address, std::string_view catalog) {
  using Kind = SqlServerLocation::Kind;
  SqlServerLocation location;
  try {
    // A data source of that name takes precedence over reading the text as an address.
    if (auto source = FindDataSource(std::string(address))) {
      location.data_source = source->name;
      if (source->kind == DriverKind::Sqlite) {
        location.kind = Kind::kFile;
        location.file = source->Get("Database");
        ReplaceAll(location.file, "{catalog}", catalog);
      } else if (source->kind == DriverKind::FreeTds && !source->Get("Server").empty()) {
        std::string server = source->Get("Server");
        if (const std::string port = source->Get("Port"); !port.empty()) {
          server += ',';
          server += port;
        }
        location.address = ParseServerAddress(server);
        location.kind = location.address.port ? Kind::kTcp : Kind::kInstance;
      } else {
        location.kind = Kind::kOther;
      }
      return location;
    }
    if (address.empty()) {
      location.problem = "no address";
      return location;
    }
    location.address = ParseServerAddress(address);
    location.kind = location.address.port ? Kind::kTcp : Kind::kInstance;
  } catch (...) {
    location.kind = Kind::kMalformed;
    location.problem = CaughtError().Description();
  }
  return location;
}

}  // namespace varnel::platform::db
