// Stand-ins for the CTI program BorkelCTI. ExeWakeEnd ends the first
// BorkelCTI of the whole machine, so a test that runs one, or may start one,
// holds a lock that all test processes of the machine share while it lives;
// it ends every stand-in it knows of before it lets go.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace varnel::testing {

class BorkelCtiStandIns {
 public:
  BorkelCtiStandIns();
  ~BorkelCtiStandIns();
  BorkelCtiStandIns(const BorkelCtiStandIns&) = delete;
  BorkelCtiStandIns& operator=(const BorkelCtiStandIns&) = delete;

  // The stand-in program: version 1 carries 3.1.0.17, version 2 3.2.0.27
  // (shown by ExeVerGet as "3.1.17" and "3.2.27").
  static std::filesystem::path Program(int version);
  static std::string VersionText(int version);

  // Starts a program file as a child of the test; returns its id.
  pid_t Start(const std::filesystem::path& program);
  // Whether a child started here ends within a few seconds (collects it).
  bool Ended(pid_t pid);
  // Whether a child started here still runs now, without waiting.
  bool Running(pid_t pid);

  // Stand-ins started from `folder` by anyone are ended with this object.
  void Watch(const std::filesystem::path& folder);
  // Ids of the stand-ins that started from `folder` (each notes its id
  // beside itself), once at least `count` have; fewer after 10 s. The folder
  // is watched.
  std::vector<pid_t> StartedIn(const std::filesystem::path& folder, std::size_t count = 1);
  // Whether a process of that id runs the program file at `path` (as it is on
  // disk now, not a file since replaced).
  static bool Runs(pid_t pid, const std::filesystem::path& path);

 private:
  ChildProcess& Child(pid_t pid);

  int lock_ = -1;
  std::vector<std::unique_ptr<ChildProcess>> children_;
  std::vector<std::filesystem::path> watched_;
};

}  // namespace varnel::testing
