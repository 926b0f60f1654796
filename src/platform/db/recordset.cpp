/*
 * Holds a fetched result as packed rows plus a cursor. The constructors pack or take the rows and
 * finish them, and Eof, MoveNext and MoveFirst move the cursor. Fields locates the current row's
 * cells once and decodes each column at most once per row, caching the Variant it returns.
 * Navigation and field reads raise once Close has reset the object.
 */
#include "platform/db/recordset.h"

#include "platform/db/ado_errors.h"
#include "platform/runtime/error.h"

namespace varnel::platform::db {

namespace {

// Each row becomes exactly `columns` cells: a short row is padded with empty Variants and extra
// cells are dropped, so with 3 columns the row {a, b} packs as a, b, Empty.
PackedRows Pack(std::size_t columns, const std::vector<std::vector<Variant>>& rows) {
  PackedRows values(columns);
  for (const std::vector<Variant>& row : rows) {
    for (std::size_t c = 0; c < columns; ++c) values.Add(c < row.size() ? row[c] : Variant());
    values.EndRow();
  }
  return values;
}

}  // namespace

// index_ is built from names_ after the move, which relies on names_ being declared before index_.
Recordset::Recordset(std::vector<std::string> names, const std::vector<std::vector<Variant>>& rows)
    : open_(true),
      names_(std::move(names)),
      index_(names_),
      values_(Pack(names_.size(), rows)),
      value_(names_.size()),
      decoded_(names_.size(), 0) {
  values_.Finish();
}

Recordset::Recordset(std::vector<std::string> names, PackedRows values)
    : open_(true),
      names_(std::move(names)),
      index_(names_),
      values_(std::move(values)),
      value_(names_.size()),
      decoded_(names_.size(), 0) {
  values_.Finish();
}

void Recordset::RequireOpen() const {
  if (!open_) {
    Raise(adErrObjectClosed, kRecordsetSource, kObjectClosedText);
  }
}

long Recordset::RecordCount() const {
  RequireOpen();
  return static_cast<long>(values_.rows());
}

bool Recordset::Eof() const {
  RequireOpen();
  return current_ >= values_.rows();
}

bool Recordset::Bof() const {
  RequireOpen();
  return values_.rows() == 0;
}

void Recordset::MoveNext() {
  if (Eof()) {
    Raise(adErrNoCurrentRecord, kRecordsetSource, kNoCurrentRecordText);
  }
  ++current_;
}

void Recordset::MoveFirst() {
  RequireOpen();
  current_ = 0;
}

// Assigning a default Recordset leaves it closed and empty, so a second Close raises.
void Recordset::Close() {
  RequireOpen();
  *this = Recordset();
}

namespace {
thread_local std::string last_missing_field;
}  // namespace

const std::string& LastMissingField() { return last_missing_field; }
void ForgetMissingField() { last_missing_field.clear(); }

const Variant& Recordset::Fields(std::string_view name) const {
  RequireOpen();
  const std::size_t index = index_.Find(names_, name);
  if (index == FieldIndex::npos) {
    // The error's text is the standard one callers log; the name is kept
    // for a program that says which column is missing.
    last_missing_field = std::string(name);
    Raise(adErrItemNotFound, kRecordsetSource, kItemNotFoundText);
  }
  if (current_ >= values_.rows()) {
    Raise(adErrNoCurrentRecord, kRecordsetSource, kNoCurrentRecordText);
  }
  // Stamps are the row number plus one, so the zero every entry starts with means nothing is
  // cached. On row 0 the stamp is 1: the first read decodes, and later reads of that column on the
  // same row return the cached value.
  const std::size_t stamp = current_ + 1;
  if (decoded_[index] != stamp) {
    if (located_ != stamp) {
      values_.Locate(current_, cells_);
      located_ = stamp;
    }
    PackedRows::Decode(cells_[index], value_[index]);
    decoded_[index] = stamp;
  }
  return value_[index];
}

}  // namespace varnel::platform::db
