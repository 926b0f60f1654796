/*
 * Gives fixed Japanese message texts for the system error codes declared in last_error.h.
 */
#include "platform/runtime/format_message.h"

#include "platform/runtime/last_error.h"

namespace varnel::platform {

std::string FormatSystemMessage(unsigned long code, unsigned long language_id) {
  // Any language id other than kLangUserDefault gives "" before the code is looked at.
  if (language_id != kLangUserDefault) return "";
  switch (code) {
    case kErrorFileNotFound:
      return "指定されたファイルが見つかりません。";
    case kErrorPathNotFound:
      return "指定されたパスが見つかりません。";
    case kErrorAccessDenied:
      return "アクセスが拒否されました。";
    case kErrorInvalidHandle:
      return "ハンドルが無効です。";
    case kErrorNotEnoughMemory:
      return "このコマンドを実行するのに十分な記憶域がありません。";
    case kErrorGenFailure:
      return "システムに接続されたデバイスが機能していません。";
    case kErrorFileExists:
      return "ファイルが存在します。";
    case kErrorInvalidParameter:
      return "パラメーターが間違っています。";
    case kErrorDiskFull:
      return "ディスクに十分な空き領域がありません。";
    case kErrorInvalidName:
      return "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。";
    // Unlisted codes, kErrorSuccess and kErrorNoMoreFiles among them, give "".
    default:
      return "";
  }
}

}  // namespace varnel::platform
