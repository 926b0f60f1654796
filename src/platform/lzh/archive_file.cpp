/*
 * Writes the new archive through a 256 KiB buffer into the file that FileBeside creates. offset_
 * counts every byte handed to Write, buffered or not, so Tell gives the logical end; WriteAt and
 * TruncateTo flush first so that the file matches it. The first failure's reason is kept, and
 * later writing calls return false. Create must come first and Commit last.
 */
#include "platform/lzh/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/write_all.h"

namespace varnel::platform::lzh {
namespace {

constexpr std::size_t kBufferSize = 1u << 18;

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // The folder for the message: "a/b.lzh" gives "a", "b.lzh" gives "." and "/b.lzh" gives "/".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ArchiveFile::Create(const std::string& target, std::string& error) {
  if (!file_.Create(target)) {
    error = "cannot create the archive in " + FolderOf(target) + ": " + std::strerror(errno);
    return false;
  }
  fd_ = file_.fd();
  buffer_.reserve(kBufferSize);
  return true;
}

bool ArchiveFile::Fail(const std::string& what) {
  // It reads errno, so it must be called right after the call that failed.
  if (error_.empty()) error_ = what + ": " + std::strerror(errno);
  return false;
}

bool ArchiveFile::Flush() {
  if (buffer_.empty()) return true;
  bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok || Fail("cannot write the archive");
}

bool ArchiveFile::Write(const void* data, std::size_t size) {
  if (!error_.empty()) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  offset_ += size;
  // Bytes stay in order because the buffer is emptied before a write that would overflow it, and a
  // write of 256 KiB or more then goes straight to the file. With 200 KiB buffered, 100 KiB more
  // flushes the 200 and buffers the 100.
  if (buffer_.size() + size > kBufferSize && !Flush()) return false;
  if (size >= kBufferSize) {
    return WriteAll(fd_, bytes, size) || Fail("cannot write the archive");
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool ArchiveFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (!error_.empty() || !Flush()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("cannot write the archive");
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ArchiveFile::TruncateTo(std::uint64_t offset) {
  if (!error_.empty() || !Flush()) return false;
  // The seek puts the file position at the cut, so the next Flush writes there.
  if (::ftruncate(fd_, static_cast<off_t>(offset)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return Fail("cannot write the archive");
  }
  offset_ = offset;
  return true;
}

bool ArchiveFile::CopyFrom(int fd, std::uint64_t offset, std::uint64_t length) {
  std::vector<std::uint8_t> chunk(1u << 16);
  while (length > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, chunk.size()));
    ssize_t n = ::pread(fd, chunk.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return Fail("cannot read the existing archive");
    }
    if (!Write(chunk.data(), static_cast<std::size_t>(n))) return false;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool ArchiveFile::Commit(std::string& error) {
  bool ok = Flush();
  fd_ = -1;
  if (ok && !file_.Commit()) ok = Fail("cannot replace the archive");
  if (!ok) error = error_;
  return ok;
}

}  // namespace varnel::platform::lzh
