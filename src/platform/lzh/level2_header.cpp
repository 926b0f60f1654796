#include "platform/lzh/level2_header.h"

#include <stdexcept>

#include "platform/lzh/crc16.h"

namespace varnel::platform::lzh {
namespace {

constexpr std::size_t kBaseSize = 26;
constexpr std::uint8_t kExtCommon = 0x00;
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtAttribute = 0x40;
constexpr std::uint32_t kAttributeArchive = 0x20;
// Members come from Windows shops. (Readers fold all-capital names of the
// MS-DOS id to lower case; this id keeps names as they are.)
constexpr char kOsWindowsNt = 'W';

void PutWord(std::string& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLong(std::string& out, std::size_t at, std::uint32_t value) {
  PutWord(out, at, value & 0xFFFF);
  PutWord(out, at + 2, value >> 16);
}

}  // namespace

std::string EncodeLevel2Header(const Level2Header& header) {
  // Extended headers: type, data, size of the next one (0 ends the chain);
  // the size of each counts all three.
  const std::size_t common_size = 1 + 2 + 2;
  const std::size_t name_size = 1 + header.name.size() + 2;
  std::size_t total = kBaseSize + common_size + name_size;
  // A header size with a zero low byte would read as the archive's end mark.
  // Padding bytes after the chain are not read alike by all readers; an
  // attribute header (a plain archived file) moves the size instead.
  const std::size_t attribute_size = (total & 0xFF) == 0 ? 1 + 2 + 2 : 0;
  total += attribute_size;
  if (total > 0xFFFF) throw std::length_error("member name too long for an LZH header");

  std::string out(total, '\0');
  PutWord(out, 0, static_cast<std::uint32_t>(total));
  out.replace(2, 5, header.method.substr(0, 5));
  PutLong(out, 7, header.packed_size);
  PutLong(out, 11, header.original_size);
  // Times the field cannot hold are pinned to its ends.
  std::int64_t time = header.modified < 0 ? 0 : header.modified;
  PutLong(out, 15, static_cast<std::uint32_t>(time > 0xFFFFFFFF ? 0xFFFFFFFF : time));
  out[19] = 0x20;
  out[20] = 2;
  PutWord(out, 21, header.data_crc);
  out[23] = kOsWindowsNt;
  PutWord(out, 24, static_cast<std::uint32_t>(common_size));

  std::size_t at = kBaseSize;
  out[at] = static_cast<char>(kExtCommon);
  const std::size_t crc_at = at + 1;  // stays 0 while the CRC is computed
  PutWord(out, at + 3, static_cast<std::uint32_t>(name_size));
  at += common_size;

  out[at] = static_cast<char>(kExtFileName);
  out.replace(at + 1, header.name.size(), header.name);
  PutWord(out, at + 1 + header.name.size(), static_cast<std::uint32_t>(attribute_size));
  at += name_size;

  if (attribute_size) {
    out[at] = static_cast<char>(kExtAttribute);
    PutWord(out, at + 1, kAttributeArchive);
    PutWord(out, at + 3, 0);
  }

  PutWord(out, crc_at, Crc16(0, out.data(), out.size()));
  return out;
}

}  // namespace varnel::platform::lzh
