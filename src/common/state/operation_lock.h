// Runs of one operation on one program folder follow one another: a second
// run waits until the first has ended. The family's programs share their
// program folder, so whichever of them runs the operation, they wait for
// each other; two runs at once would otherwise build, send and delete the
// same archive or program files under each other.
#pragma once

#include <string>

#include "platform/files/file_lock.h"

namespace varnel {

class OperationLock {
 public:
  // Takes the lock of `name` (a hidden file ".<name>.lock" in the program
  // folder), waiting while another run holds it. A lock that cannot be taken
  // (a lock file this account may not open, a read-only folder) raises an
  // Error naming the file and the cause: the operation never runs unlocked.
  // A wait ended by Ctrl-C or SIGTERM raises kErrUserInterrupt.
  explicit OperationLock(const std::string& name);

 private:
  platform::FileLock lock_;
};

}  // namespace varnel
