#include "platform/lzh/file_member.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/lzh/crc16.h"
#include "platform/lzh/level2_header.h"
#include "platform/lzh/lh5_encoder.h"

namespace varnel::platform::lzh {
namespace {

constexpr std::size_t kChunk = 1u << 16;
// The size fields hold 32 bits; the coder's positions need a little room.
constexpr std::uint64_t kMaxMemberSize = 0xFFFFFFFFull - (1u << 18);

class InputFile {
 public:
  // Without blocking: a name that became a FIFO since it was checked must
  // not hang the archiver (regular files read as ever).
  explicit InputFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

  // Bytes read into `chunk` (0 at the end), -1 on error.
  ssize_t Read(std::vector<std::uint8_t>& chunk) {
    ssize_t n;
    do {
      n = ::read(fd_, chunk.data(), chunk.size());
    } while (n < 0 && errno == EINTR);
    return n;
  }

 private:
  int fd_;
};

}  // namespace

MemberResult AddFileMember(ArchiveFile& archive, const std::string& path, const std::string& name,
                           std::string& method, std::string& error) {
  InputFile input(path);
  struct stat st {};
  if (input.fd() < 0 || ::fstat(input.fd(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return MemberResult::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a file";
    return MemberResult::kUnreadable;
  }
  const std::uint64_t expected = static_cast<std::uint64_t>(st.st_size);
  if (expected > kMaxMemberSize) {
    error = path + ": too large for an LZH member";
    return MemberResult::kTooLarge;
  }

  Level2Header header;
  header.name = name;
  header.modified = st.st_mtime;
  std::string placeholder;
  try {
    placeholder = EncodeLevel2Header(header);
  } catch (const std::length_error&) {
    error = path + ": name too long for an LZH member";
    return MemberResult::kUnreadable;
  }
  const std::uint64_t header_at = archive.Tell();
  if (!archive.Write(placeholder.data(), placeholder.size())) {
    error = archive.error();
    return MemberResult::kWriteFailed;
  }
  const std::uint64_t data_at = archive.Tell();

  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t original = 0;
  std::uint16_t crc = 0;
  // Reads the file from where it stands to its end, counting its bytes and
  // its CRC, and hands each chunk to `sink`, which stops the reading by
  // returning false.
  auto read_through = [&](auto&& sink) {
    original = 0;
    crc = 0;
    while (true) {
      ssize_t n = input.Read(chunk);
      if (n < 0) {
        error = path + ": " + std::strerror(errno);
        return MemberResult::kUnreadable;
      }
      if (n == 0) break;
      original += static_cast<std::uint64_t>(n);
      if (original > kMaxMemberSize) {
        error = path + ": too large for an LZH member";
        return MemberResult::kTooLarge;
      }
      crc = Crc16(crc, chunk.data(), static_cast<std::size_t>(n));
      if (!sink(chunk.data(), static_cast<std::size_t>(n))) break;
    }
    return MemberResult::kAdded;
  };
  bool stored = expected == 0;
  if (!stored) {
    // Compressed output as large as the file means the member is stored:
    // stop coding as soon as that is certain.
    bool no_gain = false;
    Lh5Encoder encoder([&](const std::uint8_t* data, std::size_t size) {
      if (archive.Tell() - data_at + size >= expected) {
        no_gain = true;
        return false;
      }
      return archive.Write(data, size);
    });
    MemberResult read = read_through(
        [&](const std::uint8_t* data, std::size_t size) { return encoder.Write(data, size); });
    if (read != MemberResult::kAdded) return read;
    if (!no_gain) encoder.Finish();
    if (!archive.error().empty()) {
      error = archive.error();
      return MemberResult::kWriteFailed;
    }
    stored = no_gain || archive.Tell() - data_at >= original;
  }

  if (stored) {
    // Start over from the file's first byte, copying it as it is.
    if (!archive.TruncateTo(data_at)) {
      error = archive.error();
      return MemberResult::kWriteFailed;
    }
    if (::lseek(input.fd(), 0, SEEK_SET) != 0) {
      error = path + ": " + std::strerror(errno);
      return MemberResult::kUnreadable;
    }
    MemberResult read = read_through(
        [&](const std::uint8_t* data, std::size_t size) { return archive.Write(data, size); });
    if (read != MemberResult::kAdded) return read;
    if (!archive.error().empty()) {
      error = archive.error();
      return MemberResult::kWriteFailed;
    }
  }

  header.method = stored ? kMethodLh0 : kMethodLh5;
  header.packed_size = static_cast<std::uint32_t>(archive.Tell() - data_at);
  header.original_size = static_cast<std::uint32_t>(original);
  header.data_crc = crc;
  if (!archive.WriteAt(header_at, EncodeLevel2Header(header))) {
    error = archive.error();
    return MemberResult::kWriteFailed;
  }
  method = header.method;
  return MemberResult::kAdded;
}

}  // namespace varnel::platform::lzh
