// Starting real programs (our probe) and waiting for them.
#include "common/store/exe_run_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files/paths.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ReadFileBytes;
using testing::TempDir;

// The probe program is built into the test binary folder given by VARNEL_BIN_DIR.
const std::string kProbe = VARNEL_BIN_DIR "/process_probe";

// The probe's command line: it records into `record`, sleeps, and exits.
std::string Probe(const fs::path& record, int sleep_ms, int exit_code, const std::string& args = "",
                  const std::string& program = kProbe) {
  // The program is quoted so a path with spaces stays one word; Probe(r, 1000, 7) gives
  // "\"…/process_probe\" r 1000 7".
  return "\"" + program + "\" " + record.string() + " " + std::to_string(sleep_ms) + " " +
         std::to_string(exit_code) + (args.empty() ? "" : " " + args);
}

// The process id and arguments the probe recorded.
std::vector<std::string> Record(const fs::path& file) {
  // Waits up to 500 × 10 ms for the probe to write its record. The record is NUL-separated, and
  // its first part is the process id.
  for (int i = 0; i < 500 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> parts;
  const std::string bytes = ReadFileBytes(file);
  // A last part with no closing NUL is not returned.
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
       start = end + 1) {
    parts.push_back(bytes.substr(start, end - start));
  }
  return parts;
}

// The state letter of a process in /proc ('Z' for a zombie), or 0 when gone.
char ProcessState(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The state letter follows ") " after the command name. The last ')' is used because the name
  // itself may contain one, and 0 is returned if the line ends too early.
  const std::size_t close = line.rfind(')');
  return close + 2 < line.size() ? line[close + 2] : 0;
}

bool GoneWithin(const std::string& pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // A zombie still has a /proc entry, so it counts as present; the loop polls every 20 ms and
  // gives up once the deadline passes.
  while (ProcessState(pid) != 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Children of this process that ended and were never collected.
std::vector<std::string> Zombies() {
  std::vector<std::string> zombies;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Skips non-process entries such as "self".
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (state == 'Z' && parent == getpid()) zombies.push_back(pid);
  }
  return zombies;
}

class ExeRunWaitTest : public ::testing::Test {
 protected:
  // Every test ends by checking that ExeRunWait left no ended child uncollected.
  void TearDown() override { EXPECT_EQ(Zombies(), std::vector<std::string>{}); }
  TempDir dir_;
};

TEST_F(ExeRunWaitTest, ExitCodeOfAProgramThatEndsWithinTheWait) {
  const auto start = Clock::now();
  // The probe sleeps one second and exits with 7. That exit code comes back, well before the 5000
  // limit.
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "r", 1000, 7), 1, 5000), 7);
  // The wait ended with the program, not with the time.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
  const std::string pid = Record(dir_ / "r").at(0);
  EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(5)));
}

TEST_F(ExeRunWaitTest, WaitZeroLeavesTheProgramRunning) {
  // 259 comes back whenever the program is still running at return, both here and at the 300 ms
  // wait below.
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "r", 1500, 0), 0, 0), 259);
  const std::string pid = Record(dir_ / "r").at(0);
  const char state = ProcessState(pid);
  // Right after return, the program is alive and not a zombie.
  EXPECT_TRUE(state != 0 && state != 'Z') << "not terminated: " << state;
  // Collected once it ends by itself.
  EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
}

TEST_F(ExeRunWaitTest, AProgramStillRunningAfterTheWaitIsEnded) {
  // A probe that would sleep 60 s is gone within 5 s after the 300 ms wait.
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "r", 60000, 0), 1, 300), 259);
  EXPECT_TRUE(GoneWithin(Record(dir_ / "r").at(0), std::chrono::seconds(5)));
}

TEST_F(ExeRunWaitTest, WindowsCommandLineReachesTheProgramAsItsWordsOnce) {
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "r", 0, 0, R"(a "b c" d\"e "f\\" "" 日本語)"), 1, 5000), 0);
  EXPECT_EQ(Record(dir_ / "r"), (std::vector<std::string>{Record(dir_ / "r").at(0), "a", "b c",
                                                          R"(d"e)", R"(f\)", "", "日本語"}));
}

TEST_F(ExeRunWaitTest, ProgramByWindowsPathOrByNameInTheProgramFolder) {
  // c:\front\Tools\Probe.exe under the drive root, named in another case.
  const fs::path tools = platform::MapPath("c:/front/Tools");
  fs::create_directories(tools);
  fs::copy_file(kProbe, tools / "Probe.exe", fs::copy_options::overwrite_existing);
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "a", 0, 3, "", R"(C:\FRONT\tools\probe.exe)"), 1, 5000), 3);
  // A bare name without extension is found with ".exe" in the program folder.
  const fs::path program_folder = platform::ProgramFolder();
  fs::copy_file(kProbe, program_folder / "Sibling.exe", fs::copy_options::overwrite_existing);
  EXPECT_EQ(ExeRunWait(Probe(dir_ / "b", 0, 4, "", "Sibling"), 1, 5000), 4);
  fs::remove(program_folder / "Sibling.exe");
  fs::remove_all(tools);
}

TEST_F(ExeRunWaitTest, AProgramThatCannotStartGivesMinusOne) {
  // A missing path, an empty line and an unknown name each give -1, whether or not there is a
  // wait; so does a file that is not a program.
  for (const char* line : {R"(c:\front\none.exe)", "", "no-such-program-here x"}) {
    for (int wait : {0, 1000}) EXPECT_EQ(ExeRunWait(line, 1, wait), -1) << line;
  }
  const fs::path not_a_program = dir_ / "data.txt";
  testing::WriteFileBytes(not_a_program, "text");
  EXPECT_EQ(ExeRunWait(not_a_program.string(), 1, 1000), -1);
}

}  // namespace
}  // namespace varnel
