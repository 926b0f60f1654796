/*
 * Starts processes with a chosen environment, waits for them to end, and runs a headless X server
 * on which tests find and click windows. VirtualDisplay starts Xvfb and learns its display number
 * through a pipe. Tool runs an X tool with DISPLAY set to that display and returns the tool's
 * output, and VisibleWindows, WaitForWindow and Click are built on it. The destructor stops the
 * server.
 */
#include "support/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace varnel::testing {
namespace {

// The pointers point into texts, which must outlive their use; a null pointer ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output) {
  std::vector<std::string> args = argv, vars = env;
  auto arg_ptrs = Pointers(args), env_ptrs = Pointers(vars);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, standard output is appended to output, and standard error goes to
  // the same file. The child gets only env, and posix_spawnp looks the program up on PATH.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  return pid;
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A death by signal maps to 128 plus the signal number, so SIGTERM (15) gives 143. -1 means
    // waitpid failed, and nullopt means the timeout passed; the check runs every 20 ms.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> env = overrides;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry is dropped when an override sets the same name, so with {"DISPLAY=:5"}
    // the inherited DISPLAY is left out. The overrides come first in the result.
    for (const auto& o : overrides) replaced |= o.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  return env;
}

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  // The pipe has no close-on-exec, so Xvfb inherits the write end whose number -displayfd names;
  // the child closes the read end.
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                   "-screen",   "0",          "1024x768x24",
                                   "-nolisten", "tcp",        "-dpi",
                                   "96",        "-noreset"};
  auto argv = Pointers(args);
  int rc = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets read see end of file if Xvfb exits before it writes a
  // number.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  // Xvfb writes the display number it took once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    WaitExit(server_, std::chrono::seconds(10));
  }
}

std::string VirtualDisplay::Tool(const std::vector<std::string>& argv) const {
  TempDir dir;
  // Output goes to a file in a temporary folder that is removed on return. After up to 30 s of
  // waiting, the file is read as it stands.
  std::string out = (dir / "out").string();
  pid_t pid = Spawn(argv, EnvironmentWith({"DISPLAY=" + name_}), out);
  WaitExit(pid, std::chrono::seconds(30));
  return ReadFileBytes(out);
}

std::vector<std::string> VirtualDisplay::VisibleWindows(const std::string& title_pattern) const {
  std::vector<std::string> ids;
  std::istringstream in(Tool({"xdotool", "search", "--onlyvisible", "--name", title_pattern}));
  std::string id;
  while (in >> id) ids.push_back(id);
  return ids;
}

std::optional<std::string> VirtualDisplay::WaitForWindow(const std::string& title_pattern,
                                                         std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto ids = VisibleWindows(title_pattern);
    // Polls every 50 ms and returns the first id found.
    if (!ids.empty()) return ids.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

void VirtualDisplay::Click(const std::string& window, int x, int y) const {
  Tool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
        "1"});
}

}  // namespace varnel::testing
