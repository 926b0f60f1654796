// The dialing component over NetworkManager: a dial is `nmcli connection up`
// of the named connection, started in the background; the properties ask
// nmcli for the state of the dial-up connections.
#include "platform/network/ras_dial.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/runtime/error.h"

extern char** environ;

namespace varnel::platform {
namespace {

constexpr long kErrCannotCreateObject = 429;
// NetworkManager connection types that stand for a dial-up line.
constexpr std::string_view kDialUpTypes[] = {"gsm", "cdma", "pppoe", "bluetooth"};

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs nmcli to its end and returns what it printed; empty when it failed.
std::string NmcliOutput(std::vector<std::string> args) {
  args.insert(args.begin(), "nmcli");
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto argv = Argv(args);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "nmcli", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  if (rc != 0) return {};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Collects the dialer whenever it ends, on a thread of its own: the caller
// does not wait for it, and neither a next dial nor the end of the component
// leaves it a zombie.
void ReapWhenEnded(pid_t pid) {
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

class NmcliDial : public RasDialComponent {
 public:
  long Dial(std::string_view entry, std::string_view, std::string_view, long) override {
    // The entry's own stored secrets are used; the system passes no user.
    entry_ = std::string(entry);
    std::vector<std::string> args = {"nmcli", "connection", "up", "id", entry_};
    auto argv = Argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t dialer = -1;
    int rc = posix_spawnp(&dialer, "nmcli", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    ReapWhenEnded(dialer);
    return 0;
  }

  std::string ConnectionName() const override {
    for (const std::string& line :
         Lines(NmcliOutput({"-t", "-f", "NAME,TYPE", "connection", "show", "--active"}))) {
      auto colon = line.rfind(':');
      if (colon == std::string::npos) continue;
      std::string type = line.substr(colon + 1);
      for (std::string_view dial_up : kDialUpTypes) {
        if (type == dial_up) return line.substr(0, colon);
      }
    }
    return {};
  }

  // 0 when the dialed connection is up, 1 while it is coming up, 2 otherwise.
  long Status() const override {
    if (entry_.empty()) return 2;
    std::string state =
        NmcliOutput({"-t", "-g", "GENERAL.STATE", "connection", "show", "id", entry_});
    while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
    if (state == "activated") return 0;
    if (state == "activating") return 1;
    return 2;
  }

 private:
  std::string entry_;
};

std::function<std::unique_ptr<RasDialComponent>()>& Factory() {
  static std::function<std::unique_ptr<RasDialComponent>()> factory;
  return factory;
}

std::unique_ptr<RasDialComponent> CreateNmcliDial() {
  if (!OnPath("nmcli")) return nullptr;
  return std::make_unique<NmcliDial>();
}

}  // namespace

std::unique_ptr<RasDialComponent> CreateRasDial() {
  auto component = Factory() ? Factory()() : CreateNmcliDial();
  if (!component) {
    Raise(kErrCannotCreateObject, "", "ActiveX コンポーネントはオブジェクトを作成できません。");
  }
  return component;
}

void SetRasDialFactory(std::function<std::unique_ptr<RasDialComponent>()> factory) {
  Factory() = std::move(factory);
}

}  // namespace varnel::platform
