/*
 * Checks ComputerName against the first line of uname -n and that it holds no NUL or space, and
 * UserName against id -un, also once USER, LOGNAME and USERNAME are all set to another name; those
 * variables are then restored, or unset where they were absent.
 */
#include "platform/process/computer_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/child_process.h"

namespace varnel::platform {
namespace {

using testing::CommandOutput;

// Cuts at the first newline; text without one comes back whole.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ComputerName, IsTheWholeHostNameAsTheSystemToolsShowIt) {
  const std::string name = ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name, FirstLine(CommandOutput({"uname", "-n"})));
  EXPECT_EQ(name.find('\0'), std::string::npos);
  EXPECT_EQ(name.find(' '), std::string::npos);
}

TEST(UserName, IsTheProcessOwnerAndIgnoresTheEnvironment) {
  const std::string expected = FirstLine(CommandOutput({"id", "-un"}));
  EXPECT_EQ(UserName(), expected);

  const char* keys[] = {"USER", "LOGNAME", "USERNAME"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(keys[i]);
    had[i] = value != nullptr;
    if (value) saved[i] = value;
    setenv(keys[i], "someone-else", 1);
  }
  EXPECT_EQ(UserName(), expected);
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(keys[i], saved[i].c_str(), 1);
    } else {
      unsetenv(keys[i]);
    }
  }
}

}  // namespace
}  // namespace varnel::platform
