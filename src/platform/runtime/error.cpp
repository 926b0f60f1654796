/*
 * Builds the Error exception, gives error numbers their standard Japanese texts, and turns
 * whatever exception is in flight into an Error.
 */
#include "platform/runtime/error.h"

#include <exception>
#include <new>

namespace varnel::platform {

// what() and Description() both take the standard text when the description is empty, so they stay
// equal. A number with no standard text leaves both empty.
Error::Error(long number, std::string source, std::string description)
    : std::runtime_error(description.empty() ? StandardErrorText(number) : description),
      number_(number),
      source_(std::move(source)),
      description_(description.empty() ? StandardErrorText(number) : std::move(description)) {}

// Delegates first, so the description rules above hold, then adds the data-access fields.
Error::Error(long number, std::string source, std::string description, std::string sqlstate,
             long native_error)
    : Error(number, std::move(source), std::move(description)) {
  sqlstate_ = std::move(sqlstate);
  native_error_ = native_error;
}

std::string StandardErrorText(long number) {
  switch (number) {
    case kErrInvalidCall:
      return "プロシージャの呼び出し、または引数が不正です。";
    case kErrOverflow:
      return "オーバーフローしました。";
    case kErrOutOfMemory:
      return "メモリが不足しています。";
    case kErrTypeMismatch:
      return "型が一致しません。";
    case kErrUserInterrupt:
      return "ユーザーによって割り込みが発生しました。";
    case kErrFileNotFound:
      return "ファイルが見つかりません。";
    case kErrPermissionDenied:
      return "書き込みできません。";
    case kErrPathFileAccess:
      return "パス名が無効です。";
    case kErrPathNotFound:
      return "パスが見つかりません。";
    case kErrInvalidUseOfNull:
      return "Null の使い方が不正です。";
    case kEFail:
      return "エラーを特定できません";
    default:
      return "";
  }
}

void Raise(long number, std::string source, std::string description) {
  throw Error(number, std::move(source), std::move(description));
}

// The bare throw rethrows the current exception so it can be sorted by type. Outside a catch block
// it calls std::terminate.
Error CaughtError() {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    // The empty description picks up the standard text of number 7.
    return Error(kErrOutOfMemory, "", "");
  } catch (const std::exception& e) {
    // Other standard exceptions keep their what() under number 5. An empty what() falls back to
    // the standard text of 5.
    return Error(kErrInvalidCall, "", e.what());
  } catch (...) {
    return Error(kErrInvalidCall, "", "");
  }
}

}  // namespace varnel::platform
