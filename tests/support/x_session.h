// A virtual X display for one test (Xvfb on a display number it picks itself)
// and the X tools the tests drive the real program with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace varnel::testing {

// Starts a child with the given arguments and environment; its standard
// output and error go to `output` (a file path).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output = "/dev/null");
// The exit code, or nothing when the child is still running after `timeout`.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);
// This process's environment with the given NAME=value entries put in.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N"
  const std::string& name() const { return name_; }

  // Runs an X tool (xdotool, xprop, xwininfo) on this display; its output.
  std::string Tool(const std::vector<std::string>& argv) const;
  // Ids of the viewable windows whose title matches the pattern.
  std::vector<std::string> VisibleWindows(const std::string& title_pattern) const;
  // Waits for the first such window.
  std::optional<std::string> WaitForWindow(const std::string& title_pattern,
                                           std::chrono::milliseconds timeout) const;
  // A mouse click at a point of a window.
  void Click(const std::string& window, int x, int y) const;

 private:
  pid_t server_ = -1;
  std::string name_;
};

}  // namespace varnel::testing
