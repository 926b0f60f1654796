// A query result fetched whole into a snapshot (client-side cursor): the
// record count is exact and the rows are walked with Eof / MoveNext.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/field_index.h"
#include "platform/db/packed_rows.h"
#include "platform/text/variant.h"

namespace varnel::platform::db {

inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

class Recordset {
 public:
  // A closed, empty record set (what INSERT, UPDATE and DELETE return).
  Recordset() = default;
  Recordset(std::vector<std::string> names, const std::vector<std::vector<Variant>>& rows);
  // `values` holds one cell per name in every row.
  Recordset(std::vector<std::string> names, PackedRows values);

  int State() const { return open_ ? adStateOpen : adStateClosed; }
  long RecordCount() const;
  // EOF is a macro of <cstdio>, hence the spelling.
  bool Eof() const;
  bool Bof() const;
  void MoveNext();
  void MoveFirst();
  void Close();

  // The current row's value of the named field (names match without regard
  // to case). Fails when there is no current row or no such field. Like a
  // field of the current record, the value referred to is the current row's:
  // it changes when the cursor moves.
  const Variant& Fields(std::string_view name) const;
  const Variant& operator()(std::string_view name) const { return Fields(name); }

  const std::vector<std::string>& FieldNames() const { return names_; }

 private:
  void RequireOpen() const;

  bool open_ = false;
  std::vector<std::string> names_;
  FieldIndex index_;
  PackedRows values_;
  std::size_t current_ = 0;

  // The current row unpacked on demand: where its cells start, and the
  // values read so far (decoded_[i] is the row number plus one whose value
  // value_[i] holds).
  mutable std::size_t located_ = 0;  // row number plus one that cells_ describe
  mutable std::vector<const unsigned char*> cells_;
  mutable std::vector<Variant> value_;
  mutable std::vector<std::size_t> decoded_;
};

// The name of the last field this thread asked a record set for that it does
// not have ("" when none): the column a failed lookup missed.
const std::string& LastMissingField();
void ForgetMissingField();

}  // namespace varnel::platform::db
