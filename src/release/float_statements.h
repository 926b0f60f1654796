// The statements of the float release, built from their fixed pieces and a
// date text, for each of the two float tables.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

inline constexpr const char* kFloatTable = "元金管理テーブル";
inline constexpr const char* kDispenserTable = "自動釣銭機テーブル";

// True for the two tables the release deletes from.
bool IsFloatTable(std::string_view table);
// True for a date text of the form yyyy/mm/dd.
bool IsDayText(std::string_view day);

// select 登録日 From <table> where <condition of day>
std::string FloatQuery(std::string_view table, const std::string& day);
// select * with the same condition: every column of the rows the delete removes.
std::string FloatRowsQuery(std::string_view table, const std::string& day);
// Delete From <table> where <condition of day>
std::string FloatDelete(std::string_view table, const std::string& day);

}  // namespace varnel
