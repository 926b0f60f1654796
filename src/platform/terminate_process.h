// Stands in for OpenProcess (with the rights SYNCHRONIZE and
// PROCESS_TERMINATE, not inheritable) and TerminateProcess. A process handle
// is a process file descriptor (pidfd): it stays on the process it was opened
// on, so the end never reaches another process that has taken over the id
// since.
#pragma once

namespace varnel::platform {

class ProcessHandle {
 public:
  ProcessHandle() = default;
  explicit ProcessHandle(int fd) : fd_(fd) {}
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// An empty handle when there is no such process (or it cannot be opened).
ProcessHandle OpenProcess(int pid);

// Ends the process at once, without notice (SIGKILL), and returns without
// waiting for it. The exit status is that of the signal: Linux lets no one
// choose another process's exit code. False when the end is refused or the
// process has already ended.
bool TerminateProcess(const ProcessHandle& process);

}  // namespace varnel::platform
