#include "platform/db/sqlite_rewrite.h"

#include <cctype>

#include "platform/db/connection_string.h"

namespace varnel::platform::db {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the letters at `i` and moves past them.
std::string_view Word(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) != 0)) ++i;
  std::string_view word = s.substr(start, i - start);
  return word;
}

}  // namespace

std::string RewriteForSqlite(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && IsSpace(sql[i])) ++i;
  if (!EqualsNoCase(Word(sql, i), "select") || i >= sql.size() || !IsSpace(sql[i])) {
    return std::string(sql);
  }
  while (i < sql.size() && IsSpace(sql[i])) ++i;
  std::size_t top_at = i;
  if (!EqualsNoCase(Word(sql, i), "top")) return std::string(sql);
  while (i < sql.size() && IsSpace(sql[i])) ++i;
  bool paren = i < sql.size() && sql[i] == '(';
  if (paren) ++i;
  std::size_t digits_at = i;
  while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i])) != 0) ++i;
  std::string_view count = sql.substr(digits_at, i - digits_at);
  if (count.empty()) return std::string(sql);
  if (paren) {
    if (i >= sql.size() || sql[i] != ')') return std::string(sql);
    ++i;
  }
  if (i < sql.size() && !IsSpace(sql[i])) return std::string(sql);

  std::string_view rest = sql.substr(i);
  while (!rest.empty() && (IsSpace(rest.back()) || rest.back() == ';')) rest.remove_suffix(1);
  std::string out(sql.substr(0, top_at));
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  out.append(rest);
  out.append(" LIMIT ");
  out.append(count);
  return out;
}

}  // namespace varnel::platform::db
