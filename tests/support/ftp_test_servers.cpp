/*
 * Runs FTP servers for tests as children in their own process group. PyFtpServer starts a Python
 * server script and steers it through files in a control folder. VsftpdServer writes a vsftpd
 * configuration and starts vsftpd. ServerProcess does the spawning, appends the child's output to
 * a log file, and ends the whole group on destruction. Each server constructor waits until its
 * server can be reached: for the script, until the port file appears; for vsftpd, until its banner
 * comes from the chosen port.
 */
#include "support/ftp_test_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace varnel::testing {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

// A missing file gives an empty string, since the stream then yields nothing.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback socket bound to a port the system picks; listening or not.
int BindLoopback(int& port, bool listening) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding port 0 lets the system choose a port, which getsockname then reads back into `port`.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 16) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Connects to the address and port and reads the first line the server sends.
std::string Greeting(const std::string& host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string line;
  // The 2-second receive timeout bounds the wait for the greeting, so a silent listener returns
  // what arrived so far.
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  }
  ::close(fd);
  return line;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Standard output is appended to the log and standard error is duplicated onto it, so both
  // streams end up in one file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 puts the child in a new group whose id is its pid, so signalling -pid_ reaches
  // the server and every process it forks.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  int rc = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);  // the group: vsftpd forks a process per session
  int status = 0;
  // Polls up to 200 times at 10 ms, about 2 seconds, and sends SIGKILL to the group after about 1
  // second; the loop ends as soon as waitpid stops returning 0.
  for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(10ms);
    if (i == 100) ::kill(-pid_, SIGKILL);
  }
}

bool ServerProcess::Running() {
  int status = 0;
  // The child is reaped here once it has ended; later waitpid calls then fail, so Running stays
  // false and the destructor's loop exits at once.
  return ::waitpid(pid_, &status, WNOHANG) == 0;
}

PyFtpServer::PyFtpServer(const std::optional<ServerCertificate>& tls)
    : root_(dir_ / "root"), control_(dir_ / "control") {
  fs::create_directories(root_);
  fs::create_directories(control_);
  fs::path port_file = control_ / "port";
  std::vector<std::string> argv{
      "/usr/bin/python3", VARNEL_SOURCE_DIR "/tests/ftp/fixtures/ftp_server.py",
      "--root",           root_.string(),
      "--port-file",      port_file.string(),
      "--control",        control_.string(),
      "--user",           kFtpUser,
      "--password",       kFtpPassword};
  if (tls) {
    argv.insert(argv.end(),
                {"--certificate", tls->certificate.string(), "--key", tls->key.string()});
  }
  process_ = std::make_unique<ServerProcess>(argv, dir_ / "server.log");
  // Waits up to 1000 polls of 10 ms, about 10 seconds, for the script to write its port file, and
  // stops early once the process has ended.
  for (int i = 0; i < 1000 && !fs::exists(port_file); ++i) {
    if (!process_->Running()) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!fs::exists(port_file)) {
    throw std::runtime_error("pyftpdlib did not start: " + ReadText(dir_ / "server.log"));
  }
  port_ = std::stoi(ReadText(port_file));
}

void PyFtpServer::WaitForFlag(const fs::path& flag) const {
  // Returns once the flag file is gone or after 500 polls of 10 ms, about 5 seconds, whichever
  // comes first.
  for (int i = 0; i < 500 && fs::exists(flag); ++i) std::this_thread::sleep_for(10ms);
}

void PyFtpServer::DropConnections() {
  // The call returns only after the flag has disappeared or that wait has timed out.
  std::ofstream(control_ / "drop-now").put('\n');
  WaitForFlag(control_ / "drop-now");
}

// Each setter writes one file in the control folder, replacing earlier content; the file name
// names the request and the content carries its argument.
void PyFtpServer::DropOnNextCommand() { std::ofstream(control_ / "drop-next-command").put('\n'); }

void PyFtpServer::DropAfterCommand(const std::string& command) {
  std::ofstream(control_ / "drop-after-command") << command;
}

void PyFtpServer::ReplaceNext550(const std::string& reply) {
  std::ofstream(control_ / "long-reply", std::ios::binary) << reply;
}

void PyFtpServer::SetLoginFolder(const std::string& folder) {
  std::ofstream(control_ / "login-folder") << folder;
}

void PyFtpServer::SetPwdStyle(const std::string& style) {
  std::ofstream(control_ / "pwd-style") << style;
}

void PyFtpServer::LimitRate(int bytes_per_second) {
  std::ofstream(control_ / "rate") << bytes_per_second;
}

std::vector<std::string> PyFtpServer::Commands() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(control_ / "events.log"));
  // Every events.log line other than the three connection events counts as a command, kept in
  // logged order.
  for (std::string line; std::getline(in, line);) {
    if (line != "connect" && line != "tls control" && line != "tls data") lines.push_back(line);
  }
  return lines;
}

int PyFtpServer::CountEvents(const std::string& event) const {
  std::istringstream in(ReadText(control_ / "events.log"));
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line == event;
  return count;
}

int PyFtpServer::Connections() const { return CountEvents("connect"); }

int PyFtpServer::TlsControlConnections() const { return CountEvents("tls control"); }

int PyFtpServer::TlsDataConnections() const { return CountEvents("tls data"); }

VsftpdServer::VsftpdServer(const std::string& address, int port,
                           const std::optional<ServerCertificate>& tls)
    : address_(address), root_(dir_ / "root") {
  fs::create_directories(root_);
  // vsftpd needs its port before it starts: take a free one unless one is
  // given, and make sure by the banner that the server answering there is
  // this one.
  for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
    // A given port is reused on every attempt. Otherwise a free port is taken and released, so
    // another program could bind it before vsftpd does, which the banner check then detects.
    if (port != 0) {
      port_ = port;
    } else {
      int fd = BindLoopback(port_, false);
      ::close(fd);
    }
    // The banner combines the pid, the time and the attempt number, so a greeting from any other
    // server on the port does not match.
    std::string banner = "varnel-test-" + std::to_string(::getpid()) + "-" +
                         std::to_string(std::time(nullptr)) + "-" + std::to_string(attempt);
    fs::path config = dir_ / "vsftpd.conf";
    // The configuration is rewritten from scratch on each attempt; the TLS lines below are
    // appended to it.
    std::ofstream(config) << "listen=YES\n"
                          << "listen_address=" << address_ << "\n"
                          << "listen_port=" << port_ << "\n"
                          << "background=NO\n"
                          << "run_as_launching_user=YES\n"
                          << "seccomp_sandbox=NO\n"
                          << "anonymous_enable=YES\n"
                          << "local_enable=NO\n"
                          << "anon_root=" << root_.string() << "\n"
                          << "write_enable=YES\n"
                          << "anon_upload_enable=YES\n"
                          << "anon_mkdir_write_enable=YES\n"
                          << "anon_other_write_enable=YES\n"
                          << "anon_umask=022\n"
                          << "ascii_upload_enable=YES\n"
                          << "ascii_download_enable=YES\n"
                          << "xferlog_enable=YES\n"
                          << "xferlog_std_format=NO\n"
                          << "log_ftp_protocol=YES\n"
                          << "vsftpd_log_file=" << (dir_ / "protocol.log").string() << "\n"
                          << "ftpd_banner=" << banner << "\n";
    if (tls) {
      // Offered, never required: a plain client still gets in. Data
      // connections must reuse the control connection's TLS session, as
      // vsftpd asks by default.
      std::ofstream(config, std::ios::app) << "ssl_enable=YES\n"
                                           << "allow_anon_ssl=YES\n"
                                           << "force_anon_logins_ssl=NO\n"
                                           << "force_anon_data_ssl=NO\n"
                                           << "require_ssl_reuse=YES\n"
                                           << "ssl_ciphers=HIGH\n"
                                           << "debug_ssl=YES\n"
                                           << "rsa_cert_file=" << tls->certificate.string() << "\n"
                                           << "rsa_private_key_file=" << tls->key.string() << "\n";
    }
    auto process = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/vsftpd", config.string()}, dir_ / "server.log");
    // Polls up to 300 times while the process runs, each poll costing 10 ms plus the greeting's
    // wait. A process that never sends the banner is dropped at the end of the attempt, and its
    // destructor ends it.
    for (int i = 0; i < 300 && process->Running(); ++i) {
      if (Greeting(address_, port_) == "220 " + banner + "\r") {
        process_ = std::move(process);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  // server.log is opened for appending, so it holds the output of every attempt.
  if (!process_) throw std::runtime_error("vsftpd did not start: " + ReadText(dir_ / "server.log"));
}

std::string VsftpdServer::Log() const { return ReadText(dir_ / "protocol.log"); }

void SetFileTimeUtc(const fs::path& path, int year, int month, int day, int hour, int minute,
                    int second) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0: year 2000, month 1 becomes tm_year 100,
  // tm_mon 0.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  timespec times[2];
  // timegm reads the fields as UTC, and the access and modification times both get that second.
  times[0].tv_sec = times[1].tv_sec = timegm(&fields);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // AT_SYMLINK_NOFOLLOW sets the time of a symbolic link itself rather than of its target.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

}  // namespace varnel::testing
