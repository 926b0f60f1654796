// A query result fetched whole into a snapshot (client-side cursor): the
// record count is exact and the rows are walked with Eof / MoveNext.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/variant.h"

namespace varnel::platform::db {

inline constexpr int adStateClosed = 0;
inline constexpr int adStateOpen = 1;

class Recordset {
 public:
  // A closed, empty record set (what INSERT, UPDATE and DELETE return).
  Recordset() = default;
  Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows);

  // Values stored row after row in blocks of kRowsPerBlock rows (the last
  // block may be shorter): a snapshot grows without moving what it holds.
  static constexpr std::size_t kRowsPerBlock = 256;
  struct Blocks {
    std::vector<std::vector<Variant>> blocks;
    std::size_t rows = 0;
  };
  Recordset(std::vector<std::string> names, Blocks values);

  int State() const { return open_ ? adStateOpen : adStateClosed; }
  long RecordCount() const;
  // EOF is a macro of <cstdio>, hence the spelling.
  bool Eof() const;
  bool Bof() const;
  void MoveNext();
  void MoveFirst();
  void Close();

  // The current row's value of the named field (names match without regard
  // to case). Fails when there is no current row or no such field.
  const Variant& Fields(std::string_view name) const;
  const Variant& operator()(std::string_view name) const { return Fields(name); }

  const std::vector<std::string>& FieldNames() const { return names_; }

 private:
  void RequireOpen() const;

  bool open_ = false;
  std::vector<std::string> names_;
  Blocks values_;
  std::size_t current_ = 0;
};

}  // namespace varnel::platform::db
