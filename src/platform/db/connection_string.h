// Connection strings as key=value pairs separated by semicolons, in the OLE DB
// form the system writes and the ODBC form the drivers read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::platform::db {

class ConnectionAttributes {
 public:
  // Keys and values are trimmed; a value may stand in double or single quotes
  // (a doubled quote inside stands for one) or in braces.
  static ConnectionAttributes Parse(std::string_view text);

  // Keys match without regard to ASCII case; the last occurrence wins.
  bool Has(std::string_view key) const;
  std::string Get(std::string_view key) const;

  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// Builds an ODBC connection string, putting each value in braces when it
// holds characters that would otherwise end or change the attribute.
class OdbcConnectionString {
 public:
  OdbcConnectionString& Add(std::string_view key, std::string_view value);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// A value as it must stand in a connection string of the OLE DB form so that
// it reads back whole: plain when nothing in it ends or changes the attribute,
// otherwise in double quotes (single quotes when it holds a double quote and
// no single one; a doubled double quote stands for one).
std::string ConnectionStringValue(std::string_view value);

}  // namespace varnel::platform::db
