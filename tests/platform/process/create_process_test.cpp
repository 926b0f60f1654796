// The words of a Windows command line, pinned by the rules Microsoft
// documents for its C run time and by its published examples.
#include "platform/process/create_process.h"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLineTest, WindowsRules) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
      {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
      {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
      {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
      {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
      {R"(p a"b"" c d)", {"p", R"(ab")", "c", "d"}},
      {R"(p "" x)", {"p", "", "x"}},
      {"p\t a\t\tb  ", {"p", "a", "b"}},
      {R"(p c:\front\x\ "c:\a b\\")", {"p", R"(c:\front\x\)", R"(c:\a b\)"}},
      {R"(p "unterminated arg)", {"p", "unterminated arg"}},
      // The program keeps its backslashes; only quotes group.
      {R"("c:\Program Files\a.exe" x)", {R"(c:\Program Files\a.exe)", "x"}},
      {R"(c:\dir\"x y"z\ w)", {R"(c:\dir\x yz\)", "w"}},
      {R"(  c:\front\Galdrin.exe)", {R"(c:\front\Galdrin.exe)"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CreateProcessTest, NoProcessFailsEveryCall) {
  EXPECT_FALSE(CreateProcess("", true, kNormalPriorityClass, {}));
  EXPECT_FALSE(CreateProcess("/no/such/program arg", true, kNormalPriorityClass, {}));
  std::int32_t code = 12;
  EXPECT_EQ(WaitForSingleObject(nullptr, 100), kWaitFailed);
  EXPECT_FALSE(GetExitCodeProcess(nullptr, code));
  EXPECT_EQ(code, 12);
  EXPECT_FALSE(TerminateProcess(nullptr, 0));
}

}  // namespace
}  // namespace varnel::platform
