/*
 * Runs x_window programs on the fixture's virtual display. SetUp points DISPLAY at that display
 * and saves any earlier value; TearDown terminates programs still running and restores it. Start
 * passes each program a fresh record file, polls up to 1000 × 10 ms for it and reads the window
 * handle from it as a decimal number.
 */
#include "window_programs.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace varnel::testing {

void WindowProgramsTest::SetUp() {
  if (const char* d = std::getenv("DISPLAY")) previous_display_ = d;
  setenv("DISPLAY", display_.name().c_str(), 1);
}

void WindowProgramsTest::TearDown() {
  for (pid_t pid : started_) {
    // A zero wait only checks whether the program already exited; only live ones get SIGTERM.
    if (!WaitExit(pid, std::chrono::milliseconds(0))) {
      kill(pid, SIGTERM);
      WaitExit(pid, std::chrono::seconds(10));
    }
  }
  if (previous_display_) {
    setenv("DISPLAY", previous_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

WindowProgramsTest::Window WindowProgramsTest::Start(const std::string& title,
                                                     const std::vector<std::string>& options) {
  // The counter gives each window its own record file, so a later Start never reads an earlier
  // window's handle.
  const std::filesystem::path record = dir_ / ("window" + std::to_string(++count_));
  std::vector<std::string> argv = {VARNEL_BIN_DIR "/x_window", record.string(), title};
  argv.insert(argv.end(), options.begin(), options.end());
  Window window;
  window.pid = Spawn(argv, EnvironmentWith({"DISPLAY=" + display_.name()}));
  started_.push_back(window.pid);
  for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string id = ReadFileBytes(record);
  // An empty record means no handle was written in time, so Start throws rather than return handle
  // 0.
  if (id.empty()) throw std::runtime_error("the window \"" + title + "\" did not come up");
  window.handle = std::stoull(id);
  return window;
}

std::optional<int> WindowProgramsTest::Ended(const Window& window,
                                             std::chrono::milliseconds limit) {
  return WaitExit(window.pid, limit);
}

void WindowProgramsTest::Stop(const Window& window) {
  kill(window.pid, SIGTERM);
  WaitExit(window.pid, std::chrono::seconds(10));
}

}  // namespace varnel::testing
