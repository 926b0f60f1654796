/*
 * Hashes a file's bytes with OpenSSL's SHA-256 and reads the digest from the first line of a
 * sha256sum checksum file. Both paths go through ReadBlocks, which opens the mapped local path and
 * feeds blocks of up to 64 KiB to a callback; the callback can end the read early by returning
 * false. Both results come out as 64 lower-case hex digits, so a caller can compare them as plain
 * strings.
 */
#include "platform/files/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files/paths.h"

namespace varnel::platform {
namespace {

// Reads the file in blocks, handing each to `take`; false on a read failure.
template <class Take>
bool ReadBlocks(const std::string& path, Take take) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  bool ok = true;
  // A read of 0 bytes is the end of the file. EINTR retries the same read, while any other
  // failure, or a false from take, ends the loop with false.
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || !take(buffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<std::string> FileSha256(std::string_view path) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  // Each block goes into the digest as it arrives, so the whole file is never held in memory.
  bool read = ReadBlocks(MapPath(path), [&](const char* data, std::size_t size) {
    return EVP_DigestUpdate(context.get(), data, size) == 1;
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failed read yields nothing, even when part of the file was already hashed.
  if (!read || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0x3f gives "3f".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

std::optional<std::string> ReadSha256File(std::string_view path) {
  // The first line is all that matters; a checksum file is small.
  std::string line;
  bool read = ReadBlocks(MapPath(path), [&](const char* data, std::size_t size) {
    line.append(data, size);
    // Returning false stops the read once a newline has arrived or 64 KiB are held, so ReadBlocks
    // reports failure in both cases; the check below tells them apart by whether a newline is
    // present.
    return line.find('\n') == std::string::npos && line.size() < 65536;
  });
  // A read stopped by a newline still counts. A file with no newline that was read to its end is
  // taken whole, and one cut off at 64 KiB without a newline fails here.
  if (!read && line.find('\n') == std::string::npos) return std::nullopt;
  line = line.substr(0, line.find('\n'));
  // sha256sum marks a line whose name it had to escape with a backslash.
  std::size_t at = line.starts_with('\\') ? 1 : 0;
  std::string digest;
  // Hex digits are taken up to the first other character, with upper case folded to lower:
  // "AB12..." becomes "ab12...".
  while (at < line.size() && IsHexDigit(line[at])) {
    char c = line[at++];
    digest.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  // The digest must end the line or be followed by a space, a tab or the CR of a Windows line end,
  // so a digest run into other text is refused.
  bool ends = at == line.size() || line[at] == ' ' || line[at] == '\t' || line[at] == '\r';
  if (digest.size() != 64 || !ends) return std::nullopt;
  return digest;
}

}  // namespace varnel::platform
