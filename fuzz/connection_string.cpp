// Connection strings as the connect procedures write them: whatever a
// password, catalog or address holds, each reads back whole as its own
// attribute, none adds another, and the ODBC string bound from it carries the
// same password and catalog.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/db/connection_string.h"
#include "platform/db/provider_binding.h"
#include "platform/runtime/error.h"

namespace {

void Check(bool property) {
  if (!property) std::abort();
}

// The input's parts, split at 0x1F.
std::string_view Part(std::string_view& rest) {
  std::size_t at = rest.find('\x1f');
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No data source of this machine may stand for the address.
  setenv("ODBCINI", "/nonexistent/odbc.ini", 1);
  setenv("ODBCSYSINI", "/nonexistent", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel::platform::db;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string password(Part(rest)), catalog(Part(rest)), address(Part(rest));

  // Any text at all parses without harm.
  ConnectionAttributes::Parse(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::string text = "Provider=SQLOLEDB;Initial Catalog=" + ConnectionStringValue(catalog) +
                           ";User ID=sa;Password=" + ConnectionStringValue(password) +
                           ";Network Address=" + ConnectionStringValue(address) + ";";
  ConnectionAttributes a = ConnectionAttributes::Parse(text);
  Check(a.items().size() == 5);
  Check(a.Get("Provider") == "SQLOLEDB");
  Check(a.Get("Initial Catalog") == catalog);
  Check(a.Get("User ID") == "sa");
  Check(a.Get("Password") == password);
  Check(a.Get("Network Address") == address);

  OdbcTarget target;
  try {
    target = BindConnectionString(text, "", "");
  } catch (const varnel::platform::Error&) {
    return 0;  // a malformed address is refused
  }
  ConnectionAttributes odbc = ConnectionAttributes::Parse(target.connection_string);
  Check(odbc.Get("PWD") == password);
  Check(odbc.Get("UID") == "sa");
  Check(odbc.Get("Database") == catalog || target.catalog_after_connect == catalog);
  return 0;
}
