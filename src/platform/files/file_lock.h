// An exclusive lock that processes take on a file (flock): the kernel drops
// it when the holder ends, however it ends, so a crash leaves nothing that
// blocks the next holder.
#pragma once

#include <functional>
#include <string>

namespace varnel::platform {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on the local file `path` (created with mode 0600 when
  // missing, 0660 in a folder its group shares), waiting while another
  // holder has it; `waiting` is called once before the wait. False when the
  // file cannot be opened or locked, with the path and the reason in
  // problem(). A wait that Ctrl-C or SIGTERM ends (interruption.h) is false
  // too, with interrupted() true.
  bool Lock(const std::string& path, const std::function<void()>& waiting = {});
  // Gives the lock back; also done by the destructor.
  void Unlock();

  bool held() const { return fd_ >= 0; }
  const std::string& problem() const { return problem_; }
  bool interrupted() const { return interrupted_; }

 private:
  int fd_ = -1;
  std::string problem_;
  bool interrupted_ = false;
};

}  // namespace varnel::platform
