// The central processing table: which step the store is in and since when.
#pragma once

#include <string>

namespace varnel {

// Records the step (server time) in the store's row of 処理中テーブル on
// CnSql and remembers it in TreatName. Always returns the empty text.
std::string TreatLogSet(const std::string& step_name);

}  // namespace varnel
