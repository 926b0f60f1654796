/*
 * Turns journal entries into operator text. Header and EntryStatus are shared by the list view,
 * one block per entry with per-table row counts, and by the single-entry view, which adds each
 * part's statement and every row. ValueText writes each row value in SQL form. EntryStatusCode
 * gives the same outcome as a fixed code.
 */
#include "release/journal_text.h"

#include <charconv>

namespace varnel {
namespace {

using platform::db::Bytes;
using platform::db::ExactValue;

// 1 gives "1 row"; 0 and 2 give "0 rows" and "2 rows".
std::string RowsText(long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// An empty operator or computer prints "?"; an empty program is left out. The text ends in a
// newline after the connection line.
std::string Header(const JournalEntry& e) {
  std::string text = "Entry " + std::to_string(e.id) + "  " + e.time + "  " + e.kind +
                     "  operator " + (e.operator_name.empty() ? "?" : e.operator_name) +
                     "  computer " + (e.computer.empty() ? "?" : e.computer);
  if (!e.program.empty()) text += "  program " + e.program;
  text += "\n  " + ConnectionText(e.connection) + "\n";
  return text;
}

}  // namespace

std::string ConnectionText(const JournalConnection& connection) {
  // Any kind other than kLocalConnection is printed as the in-store server with its catalog.
  if (connection.kind == kLocalConnection) return "local database " + connection.address;
  return "in-store server " + connection.address + " (catalog " + connection.catalog + ")";
}

std::string ValueText(const ExactValue& value) {
  struct Printer {
    std::string operator()(const std::monostate&) const { return "NULL"; }
    std::string operator()(const std::int64_t& i) const { return std::to_string(i); }
    // to_chars without a format gives the shortest text that reads back as the same double; "?" if
    // it does not fit the 32 bytes.
    std::string operator()(const double& d) const {
      char text[32];
      auto [end, ec] = std::to_chars(text, text + sizeof text, d);
      return ec == std::errc() ? std::string(text, end) : std::string("?");
    }
    std::string operator()(const std::string& s) const {
      std::string quoted = "'";
      // Each single quote is doubled, so it's becomes 'it''s'.
      for (char c : s) {
        quoted.push_back(c);
        if (c == '\'') quoted.push_back('\'');
      }
      return quoted + "'";
    }
    std::string operator()(const Bytes& b) const {
      static const char kHex[] = "0123456789ABCDEF";
      std::string hex = "0x";
      for (unsigned char c : b.data) {
        // High nibble first, in upper-case hex: bytes 0x00 and 0xFF give 0x00FF.
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
      }
      return hex;
    }
  };
  return std::visit(Printer{}, value);
}

std::string EntryStatus(const JournalEntry& e) {
  // An undo entry returns here and never looks at its parts.
  if (e.kind == kUndoEntry) return "undo of entry " + std::to_string(e.of_entry);
  std::string status;
  if (e.kind == kReplaceEntry)
    status = "removed by the undo of entry " + std::to_string(e.of_entry);
  // Joins phrases with "; ", so a replace that was undone reads "removed by the undo of entry 7;
  // undone by entry 9".
  auto add = [&status](const std::string& text) { status += (status.empty() ? "" : "; ") + text; };
  bool deleted = false, unconfirmed = false;
  for (const JournalPart& p : e.parts) {
    deleted = deleted || p.state == kDeleted;
    unconfirmed = unconfirmed || p.state == kJournaled;
  }
  // Undone wins over unconfirmed, which wins over nothing deleted. A release with a deleted part
  // and no journaled part adds nothing and stays "".
  if (e.undone_by != 0) {
    add("undone by entry " + std::to_string(e.undone_by));
  } else if (unconfirmed) {
    add("not confirmed: the release stopped before or during its delete");
  } else if (!deleted) {
    add("nothing deleted");
  }
  return status;
}

const char* EntryStatusCode(const JournalEntry& e) {
  if (e.kind == kUndoEntry) return "put_back";
  // Undone is checked before any part, so an undone entry with a part still journaled gives
  // "undone".
  if (e.undone_by != 0) return "undone";
  bool deleted = false, unconfirmed = false;
  for (const JournalPart& p : e.parts) {
    deleted = deleted || p.state == kDeleted;
    unconfirmed = unconfirmed || p.state == kJournaled;
  }
  if (unconfirmed) return "not_confirmed";
  return deleted ? "deleted" : "nothing_deleted";
}

std::string JournalListText(const std::vector<JournalEntry>& entries) {
  if (entries.empty()) return "No entries.\n";
  std::string text;
  for (const JournalEntry& e : entries) {
    // Header ends in a newline, so the part list starts its own indented line.
    text += Header(e) + "  ";
    for (std::size_t i = 0; i < e.parts.size(); ++i) {
      const JournalPart& p = e.parts[i];
      text += (i == 0 ? "" : ", ") + p.table + " " + RowsText(p.row_count) + " (" + p.state + ")";
    }
    if (e.parts.empty()) text += "no rows";
    text += "\n";
    std::string status = EntryStatus(e);
    if (!status.empty()) text += "  " + status + "\n";
  }
  return text;
}

std::string JournalEntryText(const JournalEntry& e) {
  std::string text = Header(e);
  std::string status = EntryStatus(e);
  if (!status.empty()) text += "  " + status + "\n";
  for (const JournalPart& p : e.parts) {
    text += "\n" + p.table + ", " + p.day + ", " + RowsText(p.row_count) + ", " + p.state + "\n";
    text += "  " + p.statement + "\n";
    const auto& columns = p.rows.columns;
    for (std::size_t r = 0; r < p.rows.rows.size(); ++r) {
      text += "  " + std::to_string(r + 1) + ":";
      const auto& row = p.rows.rows[r];
      // Stops at the shorter of the row and the column list, so a row whose width differs from the
      // columns prints only the paired values.
      for (std::size_t c = 0; c < row.size() && c < columns.size(); ++c) {
        text += (c == 0 ? " " : ", ") + columns[c].name + "=" + ValueText(row[c]) + " (" +
                columns[c].type_name + ")";
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace varnel
