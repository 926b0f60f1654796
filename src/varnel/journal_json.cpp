/*
 * Builds the JSON form of release journal entries. EntryJson turns each part of an entry into a
 * table object, optionally with its columns and rows, and passes each cell through ValueJson
 * according to the kind of value it holds. ordered_json keeps keys in insertion order, so the
 * fields come out in the order written here. An id of zero becomes null, and an empty status text
 * becomes "deleted".
 */
#include "varnel/journal_json.h"

#include "release/journal_text.h"
#include "varnel/json_values.h"

namespace varnel::cli {
namespace {

using Json = nlohmann::ordered_json;
using platform::db::ExactValue;

// An id of 0 means no entry, so of_entry and undone_by come out as null rather than 0.
Json IdOrNull(long long id) { return id == 0 ? Json(nullptr) : Json(id); }

// A part's state as a code: "not deleted" is "not_deleted".
std::string StateCode(std::string state) {
  // Only spaces are replaced and the letter case is kept, so "not deleted" gives "not_deleted".
  for (char& c : state) {
    if (c == ' ') c = '_';
  }
  return state;
}

Json ValueJson(const ExactValue& value) {
  struct Converter {
    Json operator()(const std::monostate&) const { return nullptr; }
    Json operator()(const std::int64_t& i) const { return i; }
    Json operator()(const double& d) const { return d; }
    Json operator()(const std::string& s) const { return s; }
    Json operator()(const platform::db::Bytes& b) const {
      // The hex digits of the journal's text, without its "0x".
      return Json{{"hex", ValueText(b).substr(2)}};
    }
  };
  // std::visit calls the operator that matches the alternative the value holds, and the empty
  // monostate becomes JSON null.
  return std::visit(Converter{}, value);
}

// The text beside the status code: a release standing says "deleted".
std::string StatusText(const JournalEntry& entry) {
  std::string text = EntryStatus(entry);
  return text.empty() ? std::string("deleted") : text;
}

}  // namespace

Json ConnectionJson(const JournalConnection& connection) {
  return {
      {"kind", connection.kind}, {"address", connection.address}, {"catalog", connection.catalog}};
}

Json EntryJson(const JournalEntry& entry, bool with_rows) {
  Json tables = Json::array();
  for (const JournalPart& part : entry.parts) {
    Json table = {{"table", part.table},
                  {"day", part.day},
                  {"statement", part.statement},
                  {"state", StateCode(part.state)},
                  {"row_count", part.row_count}};
    // Without with_rows a table carries only its row_count and none of the row data.
    if (with_rows) {
      Json columns = Json::array();
      for (const platform::db::ColumnInfo& c : part.rows.columns) {
        columns.push_back({{"name", c.name},
                           {"type", c.type_name},
                           {"sql_type", c.sql_type},
                           {"size", c.size},
                           {"digits", c.digits}});
      }
      Json rows = Json::array();
      for (const auto& row : part.rows.rows) {
        Json values = Json::array();
        // Each row becomes an array of values in column order, matching the columns array built
        // above.
        for (const ExactValue& value : row) values.push_back(ValueJson(value));
        rows.push_back(std::move(values));
      }
      table["columns"] = std::move(columns);
      table["rows"] = std::move(rows);
    }
    tables.push_back(std::move(table));
  }
  // status pairs EntryStatusCode with StatusText through StateJson, so a script compares the code
  // while a person reads the text.
  return {{"id", entry.id},
          {"kind", entry.kind},
          {"time", entry.time},
          {"operator", entry.operator_name},
          {"computer", entry.computer},
          {"program", entry.program},
          {"connection", ConnectionJson(entry.connection)},
          {"of_entry", IdOrNull(entry.of_entry)},
          {"undone_by", IdOrNull(entry.undone_by)},
          {"status", StateJson(EntryStatusCode(entry), StatusText(entry))},
          {"tables", std::move(tables)}};
}

}  // namespace varnel::cli
