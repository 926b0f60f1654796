// A new file written beside its target and put in its place only once it is
// whole, so the target is always either the old file or the new one, also
// after a crash or a full disk.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files/group_share.h"

namespace varnel::platform {

class FileBeside {
 public:
  FileBeside() = default;
  ~FileBeside();  // a file never committed is removed
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  // Creates the file, with `mode` (before the umask), in the folder of
  // `target`, after removing the files that writes of `target` by processes
  // no longer running left there. In a folder its group shares the group
  // gets the owner's bits up to `group_max` (group_share.h). False with
  // errno set when it cannot.
  bool Create(const std::string& target, mode_t mode = 0666, mode_t group_max = kGroupAll);
  int fd() const { return fd_; }

  // Syncs and closes the file and renames it over the target; with
  // `keep_existing` the target must not exist yet (EEXIST). Then syncs the
  // folder, so the rename lasts too. False with errno set, and the file gone.
  bool Commit(bool keep_existing = false);

 private:
  int fd_ = -1;
  std::string path_, target_;
};

}  // namespace varnel::platform
