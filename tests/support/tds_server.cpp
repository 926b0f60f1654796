/*
 * Starts the Python SQL Server double as a child process for one test, learns its port, and reads
 * its log back for the test. The constructor finds the script and spawns it with standard output
 * on a pipe and standard error in tds-fixture.log, then waits for the "PORT n" line. Statements
 * and RefusedLogins parse that same log, so they see only what the double has written so far. The
 * destructor asks the double to stop and kills it if it stays.
 */
#include "support/tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

// The double is shared by the team and lives beside the repository; the
// environment may name another copy.
fs::path FixtureScript() {
  // The variable is tried first and the copy beside the source tree is the fallback. The error
  // names both the path it looked for and why the variable gave nothing.
  std::error_code ec;
  std::string missing;
  if (const char* given = std::getenv("VARNEL_TDS_FIXTURE"); given && *given) {
    if (fs::is_regular_file(given, ec)) return given;
    missing = std::string("VARNEL_TDS_FIXTURE names ") + given + ", which is not a file";
  } else {
    missing = "VARNEL_TDS_FIXTURE is not set";
  }
  const fs::path beside =
      (fs::path(VARNEL_SOURCE_DIR) / ".." / "shared" / "tds-fixture" / "tds_fixture.py")
          .lexically_normal();
  if (fs::is_regular_file(beside, ec)) return beside;
  throw std::runtime_error("the SQL Server test double was not found: " + beside.string() +
                           " (beside the repository) is missing and " + missing);
}

// "PORT n" from the double's standard output, waiting up to 30 s.
int ReadPort(int fd) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    std::size_t at = out.find("PORT ");
    // Waits for the newline so the number is complete: "PORT 51234\n" gives 51234. Zero means the
    // output ended or 30 seconds passed without the line.
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      return std::atoi(out.c_str() + at + 5);
    }
  }
  return 0;
}

// Connects to the loopback port and closes again at once.
void WakeListener(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(fd);
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      // \r and \n become CR and LF, and any other escaped character stands for itself, so "\\"
      // gives one backslash. A lone backslash at the end is kept.
      char c = text[++i];
      out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

TdsServer::TdsServer(fs::path dir, TdsServerOptions options)
    : dir_(std::move(dir)), log_(dir_ / "tds-fixture.log") {
  fs::create_directories(dir_);
  std::vector<std::string> args = {
      "/usr/bin/python3", FixtureScript().string(), "--port", "0", "--dir", dir_.string()};
  if (!options.user.empty()) args.insert(args.end(), {"--user", options.user});
  if (!options.password.empty()) args.insert(args.end(), {"--password", options.password});
  if (options.no_create) args.emplace_back("--no-create");
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive until posix_spawn has run.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file if the double exits without
  // printing a port.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start /usr/bin/python3");
  }
  port_ = ReadPort(out[0]);
  close(out[0]);
  // A double that printed no port is killed and reaped before the throw, and its log goes into the
  // message.
  if (port_ <= 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the SQL Server test double did not start:\n" + Log());
  }
}

TdsServer::~TdsServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // The double acts on the signal in its main thread, between two calls; when
  // another of its threads took the signal, the main thread sits on in
  // accept() until a connection wakes it. A double that still runs after that
  // is ended outright.
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    // 300 rounds of 10 ms give about 3 s in all; the wake connection goes out on every 20th round,
    // about every 200 ms.
    if (i % 20 == 19) WakeListener(port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string TdsServer::address() const { return "127.0.0.1," + std::to_string(port_); }

fs::path TdsServer::Catalog(const std::string& name) const { return dir_ / (name + ".db"); }

std::string TdsServer::Log() const { return ReadFileBytes(log_); }

std::vector<std::string> TdsServer::Statements() const {
  std::vector<std::string> statements;
  std::string log = Log();
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string_view line(log.data() + start, end - start);
    start = end + 1;
    // SQL lines keep all text after "] ". RPC lines also drop the procedure name up to ": " and
    // the trailing "  params=" part. Lines of any other kind are skipped.
    bool batch = line.starts_with("SQL[");
    if (!batch && !line.starts_with("RPC[")) continue;
    std::size_t close = line.find("] ");
    if (close == std::string_view::npos) continue;
    std::string_view text = line.substr(close + 2);
    if (!batch) {
      // "proc: statement  params={...}"
      std::size_t colon = text.find(": ");
      if (colon == std::string_view::npos) continue;
      text = text.substr(colon + 2);
      if (std::size_t params = text.rfind("  params="); params != std::string_view::npos) {
        text = text.substr(0, params);
      }
    }
    statements.push_back(Unescape(text));
  }
  return statements;
}

int TdsServer::RefusedLogins() const {
  // Counts each "ERROR 18456:" in the log, searching again from one past the last match.
  int count = 0;
  std::string log = Log();
  for (std::size_t at = log.find("ERROR 18456:"); at != std::string::npos;
       at = log.find("ERROR 18456:", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace varnel::testing
