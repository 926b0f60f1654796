#include "platform/db/data_source.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>

namespace varnel::platform::db {
namespace {

std::string Profile(const std::string& section, const char* key, const char* file) {
  char buffer[4096] = {};
  int n = SQLGetPrivateProfileString(section.c_str(), key, "", buffer, sizeof buffer, file);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

DriverKind KindOfText(const std::string& text) {
  std::string s = Lower(text);
  if (s.find("sqlite") != std::string::npos) return DriverKind::Sqlite;
  if (s.find("tds") != std::string::npos) return DriverKind::FreeTds;
  if (s.find("mdb") != std::string::npos) return DriverKind::Mdb;
  return DriverKind::Other;
}

}  // namespace

DriverKind KindOfDriver(const std::string& driver) {
  DriverKind kind = KindOfText(driver);
  if (kind != DriverKind::Other || driver.empty()) return kind;
  return KindOfText(Profile(driver, "Driver", "odbcinst.ini"));
}

std::optional<DataSource> FindDataSource(const std::string& name) {
  if (name.empty() || name.find_first_of("[]=;") != std::string::npos) return std::nullopt;
  DataSource source;
  source.name = name;
  source.driver = Profile(name, "Driver", "odbc.ini");
  if (source.driver.empty()) return std::nullopt;
  source.database = Profile(name, "Database", "odbc.ini");
  source.kind = KindOfDriver(source.driver);
  return source;
}

}  // namespace varnel::platform::db
