#include "platform/lzh/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace varnel::platform::lzh {
namespace {

constexpr std::size_t kBufferSize = 1u << 18;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool ArchiveFile::Create(const std::string& target, std::string& error) {
  static std::atomic<unsigned> counter{0};
  target_ = target;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string path =
        target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      path_ = path;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) {
    error = "cannot create the archive in " + FolderOf(target) + ": " + std::strerror(errno);
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

bool ArchiveFile::Fail(const std::string& what) {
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
  bool ok = Flush() && (::fsync(fd_) == 0 || Fail("cannot write the archive"));
  if (::close(fd_) != 0 && ok) ok = Fail("cannot write the archive");
  fd_ = -1;
  if (ok && ::rename(path_.c_str(), target_.c_str()) != 0) ok = Fail("cannot replace the archive");
  if (!ok) {
    error = error_;
    return false;
  }
  path_.clear();
  // The rename itself lasts once the folder is synced.
  int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace varnel::platform::lzh
