/*
 * NUL characters are skipped and each apostrophe is doubled, so it's becomes it''s. The caller
 * adds the surrounding quotes.
 */
#include "common/db/sql_quote.h"

namespace varnel {

std::string SqlQuote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '\0') continue;
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out;
}

}  // namespace varnel
