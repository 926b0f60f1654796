/*
 * Sets up and runs each varnel test. SetUp copies the built program into the test's program folder
 * and points VARNEL_DRIVE_ROOT at the test's drives. It also starts the central server double and
 * seeds the shop's local database, the in-store float rows, the central login tables and the FTP
 * folders; TearDown puts the variable back. Varnel, Start and Finish run the program with its
 * standard streams in files named after the run, while TerminalRun drives it on a pseudo-terminal
 * and keeps all it writes there.
 */
#include "varnel_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "config/credentials.h"
#include "platform/files/paths.h"
#include "platform/files/private_profile.h"
#include "platform/text/clock.h"
#include "support/central_tables.h"
#include "support/err_log.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "support/version_table_fixture.h"

extern char** environ;

namespace varnel::testing {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The pointers point into the strings of `args`, so `args` must outlive them and must not grow;
// the trailing null ends the list, as posix_spawn and execve require.
std::vector<char*> Pointers(std::vector<std::string>& args) {
  std::vector<char*> pointers;
  for (auto& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Retries waitpid when a signal interrupts it. A child killed by a signal gives 128 plus the
// signal number, as a shell reports it: SIGKILL (9) gives 137.
int WaitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Records whether VARNEL_DRIVE_ROOT was set, and its value, so TearDown can restore it or unset it
// exactly; every child spawned later inherits the new value through environ.
void VarnelTest::SetUp() {
  const char* root = std::getenv("VARNEL_DRIVE_ROOT");
  had_root_ = root != nullptr;
  previous_root_ = root ? root : "";
  ::setenv("VARNEL_DRIVE_ROOT", drives_.c_str(), 1);
  // varnel speaks the language of the environment: the expectations are
  // English whatever the developer's locale.
  ::setenv("LC_ALL", "C", 1);
  ::unsetenv("LANGUAGE");

  // The program and its SQL extension go into the same folder where Setting writes BrontalPro.ini.
  fs::create_directories(program_);
  for (const char* file : {"varnel", "varnel_sqlext.so"}) {
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / file, program_ / file);
  }
  central_ = std::make_unique<TdsServer>(dir_ / "central", TdsServerOptions{"", "", false});

  // The shop: its local database, the in-store server on the double.
  fs::create_directories(Local("c:\\front"));
  // The shop code is passed wrapped in quotes, as SQL text; the store variable carries the central
  // server's address, also quoted.
  CreateLocalDatabase(LocalDatabaseFile(), std::string("'") + kShop + "'");
  SetStoreVariable(LocalDatabaseFile(), kShop, "00004", "'" + central_->address() + "'");
  CreateFloatTables(InStore(), FloatStore::InStoreServer);
  SeedFloatRows(InStore(), platform::Now(), "both", FloatStore::InStoreServer);

  // The central login of the shop: database server SV01, FTP on ftp_.
  CreateNinsyoTables(Catalog("認証"));
  // Server 1 is SV01, the shop's database sits on server 1 with kShopDbPassword, and the port row
  // holds ftp_'s port and account. The central login therefore yields both the database
  // credentials and the FTP credentials.
  SqliteExec(Catalog("認証"),
             "insert into T_サーバ管理 values (1, 'SV01');"
             "insert into T_DB管理 values ('" +
                 std::string(kShop) + "', 1, '店舗DB', 'shopuser', '" + kShopDbPassword +
                 "');"
                 "insert into T_ポート管理 values (" +
                 std::to_string(ftp_.port()) + ", '" + kFtpUser + "', '" + kFtpPassword + "');");
  CreateVersionTable(Catalog(kVersionCatalog));
  for (const char* folder : {"Bak", "logs", "PRO_NEW_Win7"}) fs::create_directories(Remote(folder));

  // Both addresses name the same central double.
  Setting("SQLSERVER", "ADDRESS", central_->address());
  Setting("SQLSERVER", "ADDRESS2", central_->address());
  Setting("Endpoints", "DefaultUpdateHost", "127.0.0.1");
}

// Only the drive root is restored; LC_ALL and LANGUAGE keep the values SetUp gave them for the
// rest of the process.
void VarnelTest::TearDown() {
  if (had_root_) {
    ::setenv("VARNEL_DRIVE_ROOT", previous_root_.c_str(), 1);
  } else {
    ::unsetenv("VARNEL_DRIVE_ROOT");
  }
}

void VarnelTest::Setting(const std::string& section, const std::string& key,
                         const std::string& value) const {
  platform::WritePrivateProfileString(section, key, value, (program_ / "BrontalPro.ini").string());
}

fs::path VarnelTest::Local(const std::string& windows_path) {
  return platform::MapPath(windows_path);
}

void VarnelTest::Put(const std::string& windows_path, const std::string& bytes) {
  fs::create_directories(Local(windows_path).parent_path());
  WriteFileBytes(Local(windows_path), bytes);
}

std::vector<std::string> VarnelTest::Logged() const { return ErrLogMessages(program_.string()); }

// The files of a run are named after `name`, so runs at the same time need distinct names. The
// input file is created empty only when it is missing, which keeps the run.in that Varnel wrote.
// Output files are truncated on each start, and a failed spawn throws.
pid_t VarnelTest::Start(const std::vector<std::string>& args, const std::string& name) const {
  std::vector<std::string> argv = {(program_ / "varnel").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string in = (dir_ / (name + ".in")).string();
  const std::string out = (dir_ / (name + ".out")).string();
  const std::string err = (dir_ / (name + ".err")).string();
  if (!fs::exists(in)) WriteFileBytes(in, "");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  auto pointers = Pointers(argv);
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start varnel");
  return pid;
}

// Must get the same `name` that Start got. It reads the files only after the child has exited, so
// they hold everything the child wrote.
CommandRun VarnelTest::Finish(pid_t pid, const std::string& name) const {
  CommandRun run;
  run.status = WaitStatus(pid);
  run.out = ReadFileBytes(dir_ / (name + ".out"));
  run.err = ReadFileBytes(dir_ / (name + ".err"));
  return run;
}

CommandRun VarnelTest::Varnel(const std::vector<std::string>& args,
                              const std::string& input) const {
  WriteFileBytes(dir_ / "run.in", input);
  return Finish(Start(args, "run"), "run");
}

std::unique_ptr<TerminalRun> VarnelTest::OnTerminal(const std::vector<std::string>& args) const {
  return std::make_unique<TerminalRun>(program_ / "varnel", args);
}

// The argument pointers are built before forkpty, so the child only calls execve. If that fails,
// _exit(127) keeps the child from going on into the test's code.
TerminalRun::TerminalRun(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pointers = Pointers(argv);
  winsize size{};
  size.ws_col = 200;  // wide enough that no status line is cut
  size.ws_row = 50;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ::execve(pointers[0], pointers.data(), environ);
    ::_exit(127);
  }
}

// Kills and reaps only when Finish has not yet collected a status, so an unfinished run never
// leaves its child behind.
TerminalRun::~TerminalRun() {
  if (status_ < 0 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitStatus(pid_);
  }
  if (master_ >= 0) ::close(master_);
}

// Returns false both on timeout and at the end; only a read of zero or an error sets ended_.
bool TerminalRun::ReadSome(std::chrono::milliseconds timeout) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    ended_ = true;  // EIO: the child's side is closed
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// The time left is recomputed on every pass, so many short reads together still stop at the one
// deadline. The loop gives up at once when the output has ended without the text.
bool TerminalRun::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || ended_) return false;
    ReadSome(left);
  }
  return true;
}

void TerminalRun::Type(const std::string& text) {
  if (::write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
}

// Leaves the loop after 60 seconds without output, or when the terminal closes.
int TerminalRun::Finish() {
  while (!ended_ && ReadSome(60s)) {
  }
  // Still running after a minute of silence (waiting for an answer): the
  // test fails on its status rather than hang.
  if (!ended_) ::kill(pid_, SIGKILL);
  status_ = WaitStatus(pid_);
  return status_;
}

// Puts the fixed FTP and database passwords together with the built-in credentials of six
// characters or more. A four-character value such as 5827 is left out.
void ExpectNoPassword(const CommandRun& run) {
  std::vector<std::string> secrets = {kFtpPassword, kShopDbPassword};
  for (std::string_view key :
       {kAccessDatabasePassword, kInStorePassword, kNinsyoPassword, kVerUpPassword}) {
    // Short built-in values could match a port number by chance.
    if (std::string value = GetCredential(key); value.size() >= 6) secrets.push_back(value);
  }
  for (const std::string& secret : secrets) {
    EXPECT_EQ(run.out.find(secret), std::string::npos) << "password on standard output";
    EXPECT_EQ(run.err.find(secret), std::string::npos) << "password on standard error";
  }
}

}  // namespace varnel::testing
