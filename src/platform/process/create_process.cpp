#include "platform/process/create_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/files/paths.h"
#include "platform/text/ascii_text.h"

extern char** environ;

namespace varnel::platform {

class Process {
 public:
  // `child`: started here; otherwise opened by its id.
  Process(pid_t pid, int pidfd, bool child = true) : pid_(pid), pidfd_(pidfd), child_(child) {}
  ~Process() {
    if (!child_) {
      close(pidfd_);
      return;
    }
    if (Ended()) {
      waitpid(pid_, nullptr, WNOHANG);
    } else {
      // Still running: collected when it ends, so no zombie stays behind.
      std::thread([pid = pid_] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
    if (pidfd_ >= 0) close(pidfd_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code once the process has ended (it stays unreaped).
  std::optional<std::int32_t> Ended() const {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      // Collected by someone else (SIGCHLD ignored): ended, its code lost.
      return errno == ECHILD ? std::optional<std::int32_t>(0) : std::nullopt;
    }
    if (info.si_pid != pid_) return std::nullopt;
    if (info.si_code == CLD_EXITED) return info.si_status;
    if (terminated_ && info.si_status == SIGKILL) return static_cast<std::int32_t>(terminate_code_);
    return 128 + info.si_status;
  }

  bool child() const { return child_; }

  // A child stays unreaped, so waitid tells; the descriptor of any other
  // process becomes readable when it ends.
  bool HasEnded() const {
    if (child_) return Ended().has_value();
    pollfd readable{pidfd_, POLLIN, 0};
    return poll(&readable, 1, 0) > 0;
  }

  // Blocks until the process ends or the time is up (negative: no limit).
  bool WaitEnd(std::int32_t milliseconds) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
      if (HasEnded()) return true;
      int timeout = -1;
      if (milliseconds >= 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
      }
      if (pidfd_ >= 0) {
        pollfd readable{pidfd_, POLLIN, 0};
        poll(&readable, 1, timeout);
      } else {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(timeout < 0 ? 10 : std::min(timeout, 10)));
      }
    }
  }

  bool Kill(std::uint32_t exit_code) {
    if (HasEnded()) return false;
    // Another process's exit status is the signal's: no one else may choose it.
    if (!child_) return syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
    // Not yet reaped, so the id is still this process's.
    if (kill(pid_, SIGKILL) != 0) return false;
    terminated_ = true;
    terminate_code_ = exit_code;
    return true;
  }

 private:
  pid_t pid_;
  int pidfd_;
  bool child_;
  bool terminated_ = false;
  std::uint32_t terminate_code_ = 0;
};

void CloseProcess::operator()(Process* process) const { delete process; }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsProgramFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name) {
  return name.size() >= 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".exe");
}

// The program file a command line's first word names.
std::optional<std::string> FindProgram(const std::string& word) {
  const std::size_t slash = word.find_last_of("/\\");
  const bool has_folder =
      slash != std::string::npos ||
      (word.size() >= 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':');
  const std::string file = slash == std::string::npos ? word : word.substr(slash + 1);
  std::vector<std::string> names = {word};
  if (file.find('.') == std::string::npos) {
    names.push_back(word + ".exe");
  } else if (EndsWithExe(word)) {
    names.push_back(word.substr(0, word.size() - 4));
  }
  if (has_folder) {
    for (const std::string& name : names) {
      if (std::string path = MapPath(name); IsProgramFile(path)) return path;
    }
    return std::nullopt;
  }
  std::vector<std::string> folders = {ProgramFolder(), "."};
  const char* path_variable = std::getenv("PATH");
  std::stringstream path_list(path_variable ? path_variable : "");
  for (std::string folder; std::getline(path_list, folder, ':');) {
    if (!folder.empty()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) {
    for (const std::string& name : names) {
      if (std::string path = MapPath(folder + "/" + name); IsProgramFile(path)) return path;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return words;
  // The program: quotes group, nothing else is special.
  std::string program;
  for (bool quoted = false; i < n; ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(line[i])) {
      break;
    } else {
      program += line[i];
    }
  }
  words.push_back(program);
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t end = line.find_first_not_of('\\', i);
        if (end == std::string_view::npos) end = n;
        const std::size_t count = end - i;
        if (end < n && line[end] == '"') {
          word.append(count / 2, '\\');
          // An odd one escapes the quote; after an even run it groups.
          if (count % 2 == 1) {
            word += '"';
            ++end;
          }
        } else {
          word.append(count, '\\');
        }
        i = end;
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          word += '"';
          quoted = false;
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
  return words;
}

ProcessHandle CreateProcess(std::string_view command_line, bool, std::uint32_t,
                            const StartupInfo&) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty() || words[0].empty()) return nullptr;
  const std::optional<std::string> program = FindProgram(words[0]);
  if (!program) return nullptr;

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Nothing of this process reaches the program but the standard
  // descriptors: no descriptor here is meant for a child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // It starts with every signal at its default and none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return nullptr;
  // The C library's wrapper of this call lacks C linkage in its header.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return ProcessHandle(new Process(pid, pidfd));
}

ProcessHandle OpenProcess(int pid) {
  if (pid <= 0) return nullptr;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return nullptr;
  return ProcessHandle(new Process(pid, pidfd, false));
}

std::uint32_t WaitForSingleObject(const Process* process, std::int32_t milliseconds) {
  if (!process) return kWaitFailed;
  return process->WaitEnd(milliseconds) ? kWaitObject0 : kWaitTimeout;
}

bool GetExitCodeProcess(const Process* process, std::int32_t& exit_code) {
  if (!process || !process->child()) return false;
  exit_code = process->Ended().value_or(kStillActive);
  return true;
}

bool TerminateProcess(Process* process, std::uint32_t exit_code) {
  return process && process->Kill(exit_code);
}

void CloseHandle(ProcessHandle& process) { process.reset(); }

}  // namespace varnel::platform
