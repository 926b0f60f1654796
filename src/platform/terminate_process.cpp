#include "platform/terminate_process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

// The system calls directly: the C library's declarations of them are not
// usable from C++ in every version we build with.
namespace varnel::platform {

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ProcessHandle OpenProcess(int pid) {
  if (pid <= 0) return ProcessHandle();
  // A pidfd is close-on-exec: not inherited by programs we start.
  return ProcessHandle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool TerminateProcess(const ProcessHandle& process) {
  return process && ::syscall(SYS_pidfd_send_signal, process.fd(), SIGKILL, nullptr, 0) == 0;
}

}  // namespace varnel::platform
