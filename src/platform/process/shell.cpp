#include "platform/process/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/paths.h"
#include "platform/runtime/error.h"

extern char** environ;

namespace varnel::platform {
namespace {

// Reads exactly `size` bytes; false at the end of the pipe or on failure.
bool ReadAll(int fd, void* out, std::size_t size) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ClosePair(int pair[2]) {
  if (pair[0] >= 0) ::close(pair[0]);
  if (pair[1] >= 0) ::close(pair[1]);
}

// Runs in the grandchild, after fork: only async-signal-safe calls.
[[noreturn]] void ExecDetached(const char* file, char* const argv[], int null_fd, int error_fd) {
  ::dup2(null_fd, 0);
  ::dup2(null_fd, 1);
  ::dup2(null_fd, 2);
  // The program starts as a fresh one would: no blocked or ignored signals.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &deflt, nullptr);
  }
  ::execve(file, argv, environ);
  int error = errno;
  WriteAll(error_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

int Shell(std::string_view path) {
  const std::string file = MapPath(path);
  std::string name = file.substr(file.rfind('/') + 1);
  char* argv[] = {name.data(), nullptr};

  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int pid_pipe[2] = {-1, -1}, error_pipe[2] = {-1, -1};
  if (null_fd < 0 || ::pipe2(pid_pipe, O_CLOEXEC) != 0 || ::pipe2(error_pipe, O_CLOEXEC) != 0) {
    int error = errno;
    if (null_fd >= 0) ::close(null_fd);
    ClosePair(pid_pipe);
    Raise(kErrInvalidCall, "", std::string("Shell: ") + std::strerror(error));
  }

  // Child and grandchild: the child starts a session of its own, forks the
  // program and ends at once, so the program is nobody's child but init's.
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    pid_t program = ::fork();
    if (program == 0) ExecDetached(file.c_str(), argv, null_fd, error_pipe[1]);
    WriteAll(pid_pipe[1], &program, sizeof program);
    ::_exit(program > 0 ? 0 : 1);
  }
  ::close(pid_pipe[1]);
  ::close(error_pipe[1]);
  ::close(null_fd);

  pid_t program = -1;
  int exec_error = 0;
  bool started = child > 0 && ReadAll(pid_pipe[0], &program, sizeof program) && program > 0;
  // The error pipe closes on a successful exec; it carries errno otherwise.
  if (started && ReadAll(error_pipe[0], &exec_error, sizeof exec_error)) started = false;
  int fork_error = child > 0 ? 0 : errno;
  ::close(pid_pipe[0]);
  ::close(error_pipe[0]);
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (!started) {
    if (exec_error == ENOENT || exec_error == ENOTDIR) Raise(kErrFileNotFound);
    if (exec_error == EACCES || exec_error == EPERM) Raise(kErrPermissionDenied);
    int error = exec_error ? exec_error : fork_error;
    Raise(kErrInvalidCall, "", std::string("Shell: ") + (error ? std::strerror(error) : "fork"));
  }
  return program;
}

}  // namespace varnel::platform
