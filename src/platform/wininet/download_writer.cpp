#include "platform/wininet/download_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "platform/files/write_all.h"

namespace varnel::platform {
namespace {

// Pieces of this size go to the file in one write; the 16 KB a loopback
// socket tends to hand over at a time are gathered to it.
constexpr std::size_t kPiece = 256 * 1024;
// Every this many bytes, the disk is given the new range to write while the
// download goes on.
constexpr off_t kHandOver = 8 * 1024 * 1024;

}  // namespace

DownloadWriter::DownloadWriter(int fd) : fd_(fd) {}

bool DownloadWriter::Write(const char* data, std::size_t size) {
  if (!WriteAll(fd_, data, size)) return false;
  written_ += static_cast<off_t>(size);
  if (written_ - handed_ >= kHandOver) {
    // Starts the writing of the new range and returns; the sync at the end
    // waits for it. A file system that cannot is synced at the end alone.
    ::sync_file_range(fd_, handed_, written_ - handed_, SYNC_FILE_RANGE_WRITE);
    handed_ = written_;
  }
  return true;
}

bool DownloadWriter::Add(const char* data, std::size_t size) {
  if (held_size_ == 0 && size >= kPiece) return Write(data, size);
  if (held_.size() < kPiece) held_.resize(kPiece);
  while (size > 0) {
    const std::size_t n = std::min(size, kPiece - held_size_);
    std::memcpy(held_.data() + held_size_, data, n);
    held_size_ += n;
    data += n;
    size -= n;
    if (held_size_ == kPiece && !Flush()) return false;
  }
  return true;
}

bool DownloadWriter::Flush() {
  if (held_size_ == 0) return true;
  const std::size_t n = held_size_;
  held_size_ = 0;
  return Write(held_.data(), n);
}

void DownloadWriter::Restart() {
  held_size_ = 0;
  written_ = 0;
  handed_ = 0;
}

}  // namespace varnel::platform
