/*
 * Reads and writes connection strings. Parse walks OLE DB-form text piece by piece into trimmed
 * key/value pairs, kept in order with duplicates. Has and Get search those pairs without regard to
 * ASCII case. ConnectionStringValue quotes one value for the OLE DB form, and
 * OdbcConnectionString::Add appends key=value; pairs for the ODBC form, putting values in braces
 * where needed.
 */
#include "platform/db/connection_string.h"

#include "platform/text/ascii_text.h"

namespace varnel::platform::db {

std::string ConnectionStringValue(std::string_view value) {
  // Plain only when no ';' could end it and nothing at either end would be trimmed or read as an
  // opening quote or brace; an empty value stays empty.
  bool plain =
      value.find(';') == std::string_view::npos &&
      (value.empty() || (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' &&
                         value.back() != '\t' && value.front() != '"' && value.front() != '\'' &&
                         value.front() != '{'));
  if (plain) return std::string(value);
  bool has_double = value.find('"') != std::string_view::npos;
  bool has_single = value.find('\'') != std::string_view::npos;
  // Double quotes unless the value holds a double quote and no single one: say "hi" becomes 'say
  // "hi"', while it's "x" becomes "it's ""x""" with each double quote doubled.
  const char quote = has_double && !has_single ? '\'' : '"';
  std::string quoted(1, quote);
  for (char c : value) {
    if (c == quote) quoted.push_back(c);
    quoted.push_back(c);
  }
  quoted.push_back(quote);
  return quoted;
}

ConnectionAttributes ConnectionAttributes::Parse(std::string_view text) {
  ConnectionAttributes result;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t eq = text.find('=', i);
    std::size_t semi = text.find(';', i);
    // A piece with no '=' before its ';' is skipped, so a;b=1 yields only b=1.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A piece without "=" carries nothing.
      if (semi == std::string_view::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key(TrimBlanks(text.substr(i, eq - i)));
    i = eq + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    char open = i < text.size() ? text[i] : '\0';
    if (open == '"' || open == '\'' || open == '{') {
      char close = open == '{' ? '}' : open;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == close) {
          // A doubled closer stands for one: {a}}b} reads as a}b.
          if (j + 1 < text.size() && text[j + 1] == close) {
            value.push_back(close);
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        value.push_back(text[j++]);
      }
      // The value then runs from the quote to the next ';', trimmed, with the quote included:
      // k="abc gives "abc.
      if (!closed) {
        // An unbalanced quote is part of a plain value.
        semi = text.find(';', i);
        value = std::string(
            TrimBlanks(text.substr(i, semi == std::string_view::npos ? semi : semi - i)));
        i = semi == std::string_view::npos ? text.size() : semi + 1;
      } else {
        // Text after the closer up to the ';' is dropped: k='a'b;x=1 gives k=a.
        semi = text.find(';', j);
        i = semi == std::string_view::npos ? text.size() : semi + 1;
      }
    } else {
      semi = text.find(';', i);
      value =
          std::string(TrimBlanks(text.substr(i, semi == std::string_view::npos ? semi : semi - i)));
      i = semi == std::string_view::npos ? text.size() : semi + 1;
    }
    // An empty key, as in =v, adds nothing.
    if (!key.empty()) result.items_.emplace_back(std::move(key), std::move(value));
  }
  return result;
}

bool ConnectionAttributes::Has(std::string_view key) const {
  for (const auto& [k, v] : items_) {
    if (EqualsNoCase(k, key)) return true;
  }
  return false;
}

std::string ConnectionAttributes::Get(std::string_view key) const {
  std::string found;
  for (const auto& [k, v] : items_) {
    // There is no early return, so the last match wins; a missing key gives "" just like an empty
    // value.
    if (EqualsNoCase(k, key)) found = v;
  }
  return found;
}

OdbcConnectionString& OdbcConnectionString::Add(std::string_view key, std::string_view value) {
  // Braces where a reader could take the value for something else: a
  // separator or brace inside, blanks at an end, a quote in front.
  bool brace =
      value.find_first_of(";{}") != std::string_view::npos ||
      (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
                          value.back() == '\t' || value.front() == '"' || value.front() == '\''));
  text_.append(key);
  text_.push_back('=');
  if (brace) {
    text_.push_back('{');
    for (char c : value) {
      // Each '}' is doubled, so a}b is written {a}}b}.
      if (c == '}') text_.push_back('}');
      text_.push_back(c);
    }
    text_.push_back('}');
  } else {
    text_.append(value);
  }
  text_.push_back(';');
  return *this;
}

}  // namespace varnel::platform::db
