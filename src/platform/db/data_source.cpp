/*
 * Looks up an ODBC data source by reading odbc.ini sections directly with
 * SQLGetPrivateProfileString. IniFiles puts the user file before the system file, Keys lists a
 * section's keys, and Profile reads each value. FindDataSource returns from the first file whose
 * section names a driver. KindOfDriver classifies a driver by substrings of its text, falling back
 * to its odbcinst.ini entry.
 */
#include "platform/db/data_source.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
namespace {

std::string Profile(const std::string& section, const char* key, const std::string& file) {
  std::string buffer(4096, '\0');
  int n = SQLGetPrivateProfileString(section.c_str(), key, "", buffer.data(),
                                     static_cast<int>(buffer.size()), file.c_str());
  // A missing key and an empty value both give "".
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// The keys of a section: NUL-separated names, ended by an empty one.
std::vector<std::string> Keys(const std::string& section, const std::string& file) {
  std::string buffer(8192, '\0');
  int n = SQLGetPrivateProfileString(section.c_str(), nullptr, "", buffer.data(),
                                     static_cast<int>(buffer.size()), file.c_str());
  std::vector<std::string> keys;
  std::size_t i = 0;
  // Stops at the empty name that ends the list and never reads past the n characters returned.
  while (n > 0 && i < static_cast<std::size_t>(n) && buffer[i] != '\0') {
    std::string key(buffer.data() + i);
    i += key.size() + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<std::string> IniFiles() {
  std::vector<std::string> files;
  // $ODBCINI replaces ~/.odbc.ini rather than adding to it; an empty variable counts as unset.
  if (const char* user = std::getenv("ODBCINI"); user && *user) {
    files.emplace_back(user);
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    files.push_back(std::string(home) + "/.odbc.ini");
  }
  const char* system = std::getenv("ODBCSYSINI");
  files.push_back(std::string(system && *system ? system : "/etc") + "/odbc.ini");
  return files;
}

DriverKind KindOfText(const std::string& text) {
  std::string s = ToLowerAscii(text);
  // Order matters: text naming both sqlite and tds counts as Sqlite, while /usr/lib/libtdsodbc.so
  // gives FreeTds.
  if (s.find("sqlite") != std::string::npos) return DriverKind::Sqlite;
  if (s.find("tds") != std::string::npos) return DriverKind::FreeTds;
  if (s.find("mdb") != std::string::npos) return DriverKind::Mdb;
  return DriverKind::Other;
}

}  // namespace

std::string DataSource::Get(const std::string& key) const {
  for (const auto& [k, v] : attributes) {
    if (EqualsNoCase(k, key)) return v;
  }
  return {};
}

DriverKind KindOfDriver(const std::string& driver) {
  DriverKind kind = KindOfText(driver);
  // Only a name that says nothing of its kind is looked up: its Driver entry in odbcinst.ini is
  // classified the same way.
  if (kind != DriverKind::Other || driver.empty()) return kind;
  return KindOfText(Profile(driver, "Driver", "odbcinst.ini"));
}

std::optional<DataSource> FindDataSource(const std::string& name) {
  // Names holding [ ] = or ; are rejected before any file is read.
  if (name.empty() || name.find_first_of("[]=;") != std::string::npos) return std::nullopt;
  for (const std::string& file : IniFiles()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    DataSource source;
    source.name = name;
    for (const std::string& key : Keys(name, file)) {
      std::string value = Profile(name, key.c_str(), file);
      if (EqualsNoCase(key, "Driver")) {
        source.driver = value;
      } else if (!EqualsNoCase(key, "Description")) {
        source.attributes.emplace_back(key, value);
      }
    }
    // A file without this section, or without its Driver key, falls through to the next file.
    if (source.driver.empty()) continue;
    source.kind = KindOfDriver(source.driver);
    return source;
  }
  return std::nullopt;
}

}  // namespace varnel::platform::db
