#include "platform/db/tds_prelogin.h"

namespace varnel::platform::db {
namespace {

constexpr char kPrelogin = 0x12;
constexpr char kTabularResult = 0x04;
constexpr char kEndOfMessage = 0x01;
constexpr std::size_t kHeaderSize = 8;

}  // namespace

std::string TdsPreloginPacket() {
  // Options: VERSION (0) at offset 11, 6 bytes; ENCRYPTION (1) at offset 17,
  // 1 byte; the terminator. Offsets count from the start of the payload.
  const std::string payload{
      0x00,
      0x00,
      0x0B,
      0x00,
      0x06,  // VERSION
      0x01,
      0x00,
      0x11,
      0x00,
      0x01,                     // ENCRYPTION
      static_cast<char>(0xFF),  // terminator
      0x09,
      0x00,
      0x00,
      0x00,
      0x00,
      0x00,  // version 9.0.0, sub-build 0
      0x02,  // encryption not supported
  };
  const std::size_t length = kHeaderSize + payload.size();
  std::string packet{
      kPrelogin, kEndOfMessage, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
      0x00,      0x00,  // SPID
      0x01,             // packet 1
      0x00};            // window
  return packet + payload;
}

bool IsTdsReply(std::string_view answer) {
  return answer.size() >= kHeaderSize && answer[0] == kTabularResult;
}

}  // namespace varnel::platform::db
