// Programs the process tests run: commands whose output is read (the
// independent readers a test checks against), and programs started as
// children under the name a test needs, ended with the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::testing {

// Runs a command (no shell) and returns what it wrote to standard output.
// Throws std::runtime_error when it cannot be started or fails.
std::string CommandOutput(const std::vector<std::string>& argv);

// Copies a program to `to` with execute permission.
void InstallProgram(const std::filesystem::path& from, const std::filesystem::path& to);

class ChildProcess {
 public:
  // Starts `program` with `args` (without the program name), standard
  // streams on /dev/null. Throws std::runtime_error when it does not start.
  explicit ChildProcess(const std::filesystem::path& program, std::vector<std::string> args = {});
  // Ends the child (SIGKILL) if it still runs and collects it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the child has ended, up to `timeout`, and collects it; false
  // when it still runs. After true, status() is its wait status.
  bool WaitEnded(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool collected_ = false;
  int status_ = 0;
};

}  // namespace varnel::testing
