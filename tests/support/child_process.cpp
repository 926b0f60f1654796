/*
 * Starts programs with posix_spawn. CommandOutput runs a command found on PATH with standard input
 * on /dev/null and standard output into a pipe, reads the pipe to its end, then waits for the
 * exit. ChildProcess starts a program by path with all three streams on /dev/null and keeps its
 * pid until WaitEnded or the destructor collects it. InstallProgram puts a fresh copy of a program
 * at a path.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace varnel::testing {
namespace fs = std::filesystem;

namespace {

// The result points into the strings of args, so args must outlive it and stay unchanged; the
// closing nullptr marks the end of argv for posix_spawn.
std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::string CommandOutput(const std::vector<std::string>& command) {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the end duplicated onto descriptor 1,
  // so reading ends once every holder of that stdout has closed it.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = command;
  auto argv = ArgvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + command[0]);
  }
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command[0] + " failed");
  }
  return text;
}

void InstallProgram(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  // A new file, not the old one rewritten: the old one may be running.
  fs::remove(to);
  fs::copy_file(from, to);
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
}

ChildProcess::ChildProcess(const fs::path& program, std::vector<std::string> args) {
  // argv[0] is the file name alone while posix_spawn gets the full path, so the child sees the
  // name the test installed it under.
  args.insert(args.begin(), program.filename().string());
  auto argv = ArgvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program.string());
}

ChildProcess::~ChildProcess() {
  if (collected_ || pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
}

bool ChildProcess::WaitEnded(std::chrono::milliseconds timeout) {
  if (collected_) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    // WNOHANG returns 0 while the child runs; it polls every 10 ms until the deadline, and polls
    // at least once even for a zero timeout.
    pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
      collected_ = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace varnel::testing
