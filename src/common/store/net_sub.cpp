/*
 * Asks the platform for the adapter list in two calls, the first only for the size it needs. It
 * keeps the list and the first adapter's addresses as text in the common state. HexAddressGet and
 * ByteStrGet turn the raw address bytes into that text.
 */
#include "common/store/net_sub.h"

#include <string_view>
#include <vector>

#include "common/log/log.h"
#include "common/state/state.h"
#include "platform/network/iphlpapi.h"
#include "platform/runtime/error.h"
#include "platform/text/ansi_codepage.h"

namespace varnel {
namespace {}  // namespace

std::string HexAddressGet(std::span<const std::uint8_t> bytes, long count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (long i = 0; i < count; ++i) {
    if (i > 0) text += '-';
    if (static_cast<std::size_t>(i) >= bytes.size()) continue;
    // Each byte gives two digits, high nibble first: 0x1A gives 1 (0x1A >> 4) and A (0x1A & 0x0F).
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string ByteStrGet(std::span<const std::uint8_t> bytes) {
  const std::string text = platform::FromAnsi(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) platform::Raise(platform::kErrInvalidCall);
  return text.substr(0, nul);
}

void NetSub() {
  CommonState& s = State();
  try {
    // The list is reset to one empty record, which is what stays when the list cannot be read.
    s.AdapterInfo.assign(1, AdapterRecord{});
    unsigned long count = 0;
    // With no buffer, the call only reports the size it needs in count, returning the
    // buffer-overflow code.
    const unsigned long code = platform::GetAdaptersInfo(nullptr, &count);
    if (code == platform::kErrorBufferOverflow) {
      std::vector<AdapterRecord> buffer(count);
      if (platform::GetAdaptersInfo(buffer.data(), &count) != platform::kErrorSuccess) return;
      buffer.resize(count);
      s.AdapterInfo = std::move(buffer);
      const AdapterRecord& first = s.AdapterInfo[0];
      s.MacAddress = HexAddressGet(first.Address, first.AddressLength);
      s.IpAddress = ByteStrGet(first.IpAddress);
    } else if (code == platform::kErrorInvalidParameter) {
      LogError("NetSub", "出力バッファへのアクセスが許可されていないか、パラメータが不正です");
    } else if (code == platform::kErrorNoData) {
      LogError("NetSub", "このコンピュータにはアダプタ情報が存在しません");
    } else if (code == platform::kErrorNotSupported) {
      LogError("NetSub", "このバージョンのOSでこの機能はサポートされていません");
    }
  } catch (...) {
    LogError("NetSub", platform::CaughtError().Description());
  }
}

}  // namespace varnel
