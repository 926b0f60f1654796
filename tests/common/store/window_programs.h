// Top-level windows of our own test program (programs/x_window) on a virtual
// display of the test's own, which DISPLAY names while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/window_handle.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace varnel::testing {

class WindowProgramsTest : public ::testing::Test {
 protected:
  struct Window {
    pid_t pid = -1;
    platform::WindowHandle handle = 0;
  };

  void SetUp() override;
  void TearDown() override;

  // Starts a program whose window has this title (options: "--hidden",
  // "--legacy-name", "--framed") and waits until the window is up. Each new window is
  // on top of the earlier ones.
  Window Start(const std::string& title, const std::vector<std::string>& options = {});
  // The program's exit code when it ends within `limit`.
  static std::optional<int> Ended(const Window& window, std::chrono::milliseconds limit);
  // Ends the program from outside.
  static void Stop(const Window& window);

  VirtualDisplay display_;
  TempDir dir_;

 private:
  std::vector<pid_t> started_;
  std::optional<std::string> previous_display_;
  int count_ = 0;
};

}  // namespace varnel::testing
