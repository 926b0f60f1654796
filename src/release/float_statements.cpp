/*
 * Builds the select, select-all and delete statements of the float release for one table and one
 * yyyy/mm/dd day, with one shared where clause, and checks table names and day texts.
 */
#include "release/float_statements.h"

#include <cctype>

namespace varnel {
namespace {

// 元金管理テーブル holds the date as text; 自動釣銭機テーブル a date and time,
// compared through the server's conversion to year/month/day.
std::string Condition(std::string_view table, const std::string& day) {
  // Any table other than kFloatTable gets the converted comparison, not only kDispenserTable.
  const char* compared = table == kFloatTable ? " 登録日 = '" : " convert(char(10),登録日,111) = '";
  // The day goes between the quotes unchanged; a day that passes IsDayText holds only digits and
  // slashes, so it cannot end the quoted text early.
  return std::string(" where") + compared + day + "'";
}

}  // namespace

bool IsFloatTable(std::string_view table) {
  return table == kFloatTable || table == kDispenserTable;
}

bool IsDayText(std::string_view day) {
  if (day.size() != 10 || day[4] != '/' || day[7] != '/') return false;
  // Positions 4 and 7 are the slashes already checked; the other eight must be digits. The cast
  // keeps isdigit away from negative char values.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (std::isdigit(static_cast<unsigned char>(day[i])) == 0) return false;
  }
  return true;
}

std::string FloatQuery(std::string_view table, const std::string& day) {
  return std::string("select") + " 登録日" + " From " + std::string(table) + Condition(table, day);
}

std::string FloatRowsQuery(std::string_view table, const std::string& day) {
  return std::string("select") + " *" + " From " + std::string(table) + Condition(table, day);
}

std::string FloatDelete(std::string_view table, const std::string& day) {
  return std::string("Delete") + " From " + std::string(table) + Condition(table, day);
}

}  // namespace varnel
