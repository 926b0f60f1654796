// The new archive while it is written: a file beside the target, buffered,
// whose finished bytes replace the target in one rename.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_beside.h"

namespace varnel::platform::lzh {

class ArchiveFile {
 public:
  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Creates a new file in the folder of `target`. False with the reason in
  // `error`.
  bool Create(const std::string& target, std::string& error);

  std::uint64_t Tell() const { return offset_; }
  bool Write(const void* data, std::size_t size);
  // Overwrites bytes already written (a header whose sizes are now known).
  bool WriteAt(std::uint64_t offset, std::string_view bytes);
  // Drops everything from `offset` on; writing goes on there.
  bool TruncateTo(std::uint64_t offset);
  // Copies `length` bytes at `offset` of another open file.
  bool CopyFrom(int fd, std::uint64_t offset, std::uint64_t length);

  // Syncs the file and renames it over the target.
  bool Commit(std::string& error);

  // The reason of the first failed call.
  const std::string& error() const { return error_; }

 private:
  bool Flush();
  bool Fail(const std::string& what);

  FileBeside file_;
  int fd_ = -1;  // the file's, while it is written
  std::string error_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
};

}  // namespace varnel::platform::lzh
