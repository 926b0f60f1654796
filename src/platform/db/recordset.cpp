#include "platform/db/recordset.h"

#include <strings.h>

#include "platform/error.h"

namespace varnel::platform::db {
namespace {

constexpr const char* kAdoSource = "ADODB.Recordset";

}  // namespace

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
    Raise(3704, kAdoSource, "オブジェクトが閉じている場合は、操作は許可されません。");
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
    Raise(3021, kAdoSource,
          "BOF と EOF のいずれかが True になっているか、または現在のレコードが削除されています。"
          "要求された操作には、現在のレコードが必要です。");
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
    if (names_[i].size() == name.size() &&
        strncasecmp(names_[i].data(), name.data(), name.size()) == 0) {
      index = i;
      break;
    }
  }
  if (index == names_.size()) {
    Raise(3265, kAdoSource,
          "要求された名前、または序数に対応する項目がコレクションに見つかりません。");
  }
  if (current_ >= values_.rows) {
    Raise(3021, kAdoSource,
          "BOF と EOF のいずれかが True になっているか、または現在のレコードが削除されています。"
          "要求された操作には、現在のレコードが必要です。");
  }
  return values_
      .blocks[current_ / kRowsPerBlock][(current_ % kRowsPerBlock) * names_.size() + index];
}

}  // namespace varnel::platform::db
