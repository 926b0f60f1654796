// The error numbers and texts of the data-access objects, written once.
#pragma once

namespace varnel::platform::db {

// Source names given with the errors that a connection and a recordset raise.
inline constexpr const char* kConnectionSource = "ADODB.Connection";
inline constexpr const char* kRecordsetSource = "ADODB.Recordset";

// Error numbers. The four texts below go with the first four numbers, matched by name.
inline constexpr long adErrNoCurrentRecord = 3021;
inline constexpr long adErrItemNotFound = 3265;
inline constexpr long adErrObjectClosed = 3704;
inline constexpr long adErrObjectOpen = 3705;
inline constexpr long adErrProviderNotFound = 3706;

// Adjacent literal pieces join into one string at compile time.
inline constexpr const char* kNoCurrentRecordText =
    "BOF と EOF のいずれかが True になっているか、または現在のレコードが削除されています。"
    "要求された操作には、現在のレコードが必要です。";
inline constexpr const char* kItemNotFoundText =
    "要求された名前、または序数に対応する項目がコレクションに見つかりません。";
inline constexpr const char* kObjectClosedText =
    "オブジェクトが閉じている場合は、操作は許可されません。";
inline constexpr const char* kObjectOpenText =
    "オブジェクトが開いている場合は、操作は許可されません。";

}  // namespace varnel::platform::db
