// Masking of the customer master: every customer's addresses, telephone
// numbers, work place and e-mail addresses overwritten with fixed masks,
// birth dates (the customer's and four family members') set to Null.
#pragma once

#include <string>

#include "platform/db/recordset.h"
#include "platform/text/variant.h"

namespace varnel {

// Rows whose updates are committed together. Each update still comes from
// its own row; grouping spares the database one disk sync per row.
inline constexpr long kKokyakuRowsPerTransaction = 1000;

// One pass over 顧客マスタ of the local database: one update per row, built
// from the row's Null pattern. True (-1) when the pass ended without an error
// (also when the database could not be opened; MdbConnect_pwd logged that),
// false (0) after an error, logged; rows updated before it stay updated.
// `number` is handed on to MdbConnect_pwd.
int KokyakuEdit(const platform::Variant& number);

// The update of the record set's current row (only its non-Null columns are
// masked). Lets pending window messages be processed once per family member.
std::string KokyakuUpdateStatement(const platform::db::Recordset& row);

}  // namespace varnel
