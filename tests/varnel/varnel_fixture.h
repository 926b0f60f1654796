// The operator command as a user runs it: the built varnel copied into a
// program folder of the test's own, a shop on a drive root of its own, the
// central and in-store servers (the SQL Server double, one catalog file
// each) and the central FTP server (pyftpdlib), all on loopback.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ftp_test_servers.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel::testing {

// The shop's central database password, which the central login fetches.
inline constexpr char kShopDbPassword[] = "db-Secret-7";

struct CommandRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// varnel on a pseudo-terminal: standard input, output and error are the
// terminal, as for an operator at a remote shell.
class TerminalRun {
 public:
  TerminalRun(const std::filesystem::path& program, const std::vector<std::string>& args);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Reads until the output holds `text`; false when it did not come in time.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void Type(const std::string& text);
  // Reads to the end and collects the exit status.
  int Finish();
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool ReadSome(std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string output_;
};

class VarnelTest : public ::testing::Test {
 protected:
  // The shop: kStore of the version-management fixture.
  static constexpr const char* kShop = "0000100001";

  void SetUp() override;
  void TearDown() override;

  // Runs varnel with these arguments (no shell), `input` on standard input,
  // standard output and error in files; waits for the end.
  CommandRun Varnel(const std::vector<std::string>& args, const std::string& input = "") const;
  // Several at once: Start returns at once, Finish waits for one.
  pid_t Start(const std::vector<std::string>& args, const std::string& name) const;
  CommandRun Finish(pid_t pid, const std::string& name) const;
  std::unique_ptr<TerminalRun> OnTerminal(const std::vector<std::string>& args) const;

  // err.log of the program folder: the messages after the stamp.
  std::vector<std::string> Logged() const;
  // A Windows path (c:\...) on the test's drive root, and a file written there.
  static std::filesystem::path Local(const std::string& windows_path);
  static void Put(const std::string& windows_path, const std::string& bytes);
  std::filesystem::path Remote(const std::string& path) const { return ftp_.root() / path; }
  std::filesystem::path Catalog(const std::string& name) const { return central_->Catalog(name); }
  std::filesystem::path InStore() const { return Catalog("borkelSQL"); }
  void Setting(const std::string& section, const std::string& key, const std::string& value) const;

  TempDir dir_;
  std::filesystem::path program_ = dir_ / "program";
  std::filesystem::path drives_ = dir_ / "drives";
  std::unique_ptr<TdsServer> central_;
  PyFtpServer ftp_;

 private:
  std::string previous_root_;
  bool had_root_ = false;
};

// No output of a run holds a password of the shop.
void ExpectNoPassword(const CommandRun& run);

}  // namespace varnel::testing
