#include "platform/db/recordset.h"

#include "platform/db/ado_errors.h"
#include "platform/runtime/error.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform::db {
Recordset::Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows)
    : open_(true), names_(std::move(names)) {
  values_.rows = rows.size();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r % kRowsPerBlock == 0) {
      values_.blocks.emplace_back();
      values_.blocks.back().reserve(kRowsPerBlock * names_.size());
    }
    rows[r].resize(names_.size());
    for (Variant& v : rows[r]) values_.blocks.back().push_back(std::move(v));
  }
}

Recordset::Recordset(std::vector<std::string> names, Blocks values)
    : open_(true), names_(std::move(names)), values_(std::move(values)) {}

void Recordset::RequireOpen() const {
  if (!open_) {
    Raise(adErrObjectClosed, kRecordsetSource, kObjectClosedText);
  }
}

long Recordset::RecordCount() const {
  RequireOpen();
  return static_cast<long>(values_.rows);
}

bool Recordset::Eof() const {
  RequireOpen();
  return current_ >= values_.rows;
}

bool Recordset::Bof() const {
  RequireOpen();
  return values_.rows == 0;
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

void Recordset::Close() {
  RequireOpen();
  open_ = false;
  values_ = {};
  names_.clear();
  current_ = 0;
}

const Variant& Recordset::Fields(std::string_view name) const {
  RequireOpen();
  std::size_t index = names_.size();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (EqualsNoCase(names_[i], name)) {
      index = i;
      break;
    }
  }
  if (index == names_.size()) {
    Raise(adErrItemNotFound, kRecordsetSource, kItemNotFoundText);
  }
  if (current_ >= values_.rows) {
    Raise(adErrNoCurrentRecord, kRecordsetSource, kNoCurrentRecordText);
  }
  return values_
      .blocks[current_ / kRowsPerBlock][(current_ % kRowsPerBlock) * names_.size() + index];
}

}  // namespace varnel::platform::db
