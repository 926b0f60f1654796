// Writes the bytes of a download to its file as they arrive: in large
// pieces, written straight from the caller's buffer when they are large
// already, and handed to the disk piece by piece, so that the sync that
// ends the download waits for little more than the last piece.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace varnel::platform {

class DownloadWriter {
 public:
  // Writes into `fd`, which stays the caller's.
  explicit DownloadWriter(int fd = -1);

  // False with errno set when the file refuses the bytes.
  bool Add(const char* data, std::size_t size);
  // Writes what is held. False with errno set.
  bool Flush();
  // Forgets what is held and starts over at the file's beginning.
  void Restart();

 private:
  bool Write(const char* data, std::size_t size);

  int fd_;
  std::vector<char> held_;
  std::size_t held_size_ = 0;
  off_t written_ = 0;  // bytes in the file
  off_t handed_ = 0;   // bytes whose writing to disk has been started
};

}  // namespace varnel::platform
