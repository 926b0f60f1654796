#include "platform/db/recordset.h"

#include <strings.h>

#include "platform/error.h"

namespace varnel::platform::db {
namespace {

constexpr const char* kAdoSource = "ADODB.Recordset";

}  // namespace

Recordset::Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows)
    : open_(true), names_(std::move(names)), rows_(std::move(rows)) {}

void Recordset::RequireOpen() const {
  if (!open_) {
    Raise(3704, kAdoSource, "オブジェクトが閉じている場合は、操作は許可されません。");
  }
}

long Recordset::RecordCount() const {
  RequireOpen();
  return static_cast<long>(rows_.size());
}

bool Recordset::Eof() const {
  RequireOpen();
  return current_ >= rows_.size();
}

bool Recordset::Bof() const {
  RequireOpen();
  return rows_.empty();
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
  rows_.clear();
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
  if (current_ >= rows_.size()) {
    Raise(3021, kAdoSource,
          "BOF と EOF のいずれかが True になっているか、または現在のレコードが削除されています。"
          "要求された操作には、現在のレコードが必要です。");
  }
  return rows_[current_][index];
}

}  // namespace varnel::platform::db
