#include "platform/db/sqlite_rewrite.h"

#include <cctype>

#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"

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

// The end of the quoted text or comment that starts at `i` (a quote, "[",
// "--" or "/*"), or npos when it does not end.
std::size_t SkipQuotedOrComment(std::string_view s, std::size_t i) {
  char c = s[i];
  if (c == '-') {
    std::size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end;
  }
  if (c == '/') {
    std::size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? end : end + 2;
  }
  char close = c == '[' ? ']' : c;
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != close) continue;
    // A doubled quote stands for one inside the quotes.
    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return std::string_view::npos;
}

bool StartsQuotedOrComment(std::string_view s, std::size_t i) {
  char c = s[i];
  if (c == '\'' || c == '"' || c == '`' || c == '[') return true;
  char next = i + 1 < s.size() ? s[i + 1] : '\0';
  return (c == '-' && next == '-') || (c == '/' && next == '*');
}

// Where " LIMIT n" goes in the statement that starts at `from`: after its
// last piece of code, before the comments, blanks and ";" that end it (and
// before any statement after it).
std::size_t EndOfCode(std::string_view s, std::size_t from) {
  std::size_t end = from;
  for (std::size_t i = from; i < s.size();) {
    char c = s[i];
    if (c == ';') break;
    if (IsSpace(c)) {
      ++i;
    } else if (StartsQuotedOrComment(s, i)) {
      std::size_t next = SkipQuotedOrComment(s, i);
      if (next == std::string_view::npos) {
        Raise(kErrInvalidCall, "SQLite",
              "SELECT top N: the statement has an unterminated quote or comment");
      }
      bool comment = c == '-' || c == '/';
      if (!comment) end = next;
      i = next;
    } else {
      end = ++i;
    }
  }
  return end;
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
  while (i < sql.size() && IsSpace(sql[i])) ++i;

  // The limit goes on this statement's code, never into a trailing comment
  // or onto a statement after it. Drivers read the text as a C string: a NUL
  // ends it too.
  std::size_t code_end = EndOfCode(UpToNul(sql), i);
  std::string out(sql.substr(0, top_at));
  out.append(sql.substr(i, code_end - i));
  out.append(" LIMIT ");
  out.append(count);
  out.append(sql.substr(code_end));
  return out;
}

}  // namespace varnel::platform::db
