// Download and upload of a 200 MB file on loopback through Drovik and through
// the curl command line, against the same vsftpd started here, side by side
// in one run. A download through Drovik ends on disk (written beside its
// target, synced, renamed), so curl's is followed by a sync of its file:
// `curl -o F && sync F`. Prints the throughputs and Drovik's share of curl's
// next to the target (download: at least 100%); medians of alternating
// rounds, everything on one processor.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ftp/drovik.h"
#include "side_by_side.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Decimal megabytes: mbps divides by 1e6, so this is exactly 200 MB, written below as 190 full 1
// MiB blocks plus a shorter last one that the std::min cuts to fit.
constexpr std::size_t kFileBytes = 200u * 1000 * 1000;
constexpr int kRounds = 9;

// Starts the program at an absolute path (posix_spawn does no PATH search), with stdout opened in
// append mode on `log` and stderr joined to it. It throws when the spawn fails. With `own_group`,
// the child leads a new process group whose id is its own pid, which is what lets ~Vsftpd signal
// it together with its children.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, bool own_group) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Binding to port 0 makes the kernel choose an unused loopback port, which getsockname reads back.
// The socket is closed at once so that vsftpd can bind the same port.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Returns the server's first line up to '\n', so a line ending in "\r\n" keeps its '\r'. It
// returns an empty string when nothing is listening yet. The two-second receive timeout keeps a
// server that accepts but stays silent from blocking the poll.
std::string Greeting(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string line;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  }
  ::close(fd);
  return line;
}

class Vsftpd {
 public:
  // The banner carries this process's pid, so a reply from some other server on the port never
  // passes as this one's. Startup is polled every 10 ms for up to 300 tries, and the constructor
  // throws if the greeting never matches.
  explicit Vsftpd(const fs::path& dir) : root_(dir / "root") {
    fs::create_directories(root_);
    std::string banner = "varnel-bench-" + std::to_string(::getpid());
    port_ = FreePort();
    fs::path config = dir / "vsftpd.conf";
    // background=NO keeps the spawned pid as the listener itself. run_as_launching_user and
    // seccomp_sandbox=NO let it run without root. The anon_* lines let anonymous logins read and
    // upload under `root_`.
    std::ofstream(config) << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
                          << "\nbackground=NO\nrun_as_launching_user=YES\nseccomp_sandbox=NO\n"
                          << "anonymous_enable=YES\nlocal_enable=NO\nanon_root=" << root_.string()
                          << "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable="
                             "YES\nanon_umask=022\n"
                          << "xferlog_enable=NO\nftpd_banner=" << banner << "\n";
    pid_ = Spawn({"/usr/sbin/vsftpd", config.string()}, (dir / "vsftpd.log").string(), true);
    for (int i = 0; i < 300; ++i) {
      // Greeting keeps the trailing '\r' of the "220 <banner>\r\n" reply, hence the "\r" here.
      if (Greeting(port_) == "220 " + banner + "\r") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("vsftpd did not start");
  }
  // The negative pid sends SIGTERM to the whole process group made in Spawn, which includes any
  // session processes vsftpd forked.
  ~Vsftpd() {
    ::kill(-pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A transfer that reports failure throws instead of yielding a time, so no failed round enters the
// medians.
double Seconds(const std::function<bool()>& run) {
  auto start = Clock::now();
  if (!run()) throw std::runtime_error("a transfer failed");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// curl's own measure of the transfer (connection and login included, the
// start of the process not), read from its -w output.
double CurlSeconds(std::vector<std::string> argv, const fs::path& dir) {
  // The old output file is removed first, so a curl run that writes nothing cannot leave a stale
  // number to be read. The -w figure is the only thing curl writes to stdout here: the download
  // body goes to -o, and the upload's body comes from -T.
  std::string out = (dir / "curl.out").string();
  std::remove(out.c_str());
  argv.insert(argv.begin() + 1, {"-sS", "-w", "%{time_total}"});
  int status = 0;
  pid_t pid = Spawn(argv, out, false);
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
  std::ifstream in(out);
  double seconds = 0;
  in >> seconds;
  return seconds;
}

// `sync F`: the file's data and size on disk; seconds taken.
double SyncSeconds(const fs::path& file, const fs::path& dir) {
  auto start = Clock::now();
  int status = 0;
  // This time includes starting and reaping the sync process, as a shell's `sync F` would.
  pid_t pid = Spawn({"/usr/bin/sync", file.string()}, (dir / "sync.out").string(), false);
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sync failed");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  // mkdtemp replaces the XXXXXX in place, so `pattern` has to be a writable array.
  char pattern[] = "/tmp/varnel-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  fs::path dir = pattern;
  int rc = 0;
  try {
    const int cpu = varnel::bench::PinToOneProcessor();
    fs::path local = dir / "local.bin";
    {
      std::ofstream out(local, std::ios::binary);
      std::vector<char> block(1 << 20);
      // One 1 MiB block is filled from a fixed-seed generator and written again and again, so
      // every run uploads and downloads the same bytes.
      std::uint32_t x = 12345;
      for (auto& b : block) b = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
      for (std::size_t done = 0; done < kFileBytes; done += block.size()) {
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min(block.size(), kFileBytes - done)));
      }
    }
    Vsftpd server(dir);
    std::string base = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/";

    // The downloads fetch this copy from the server's anonymous root, while the uploads send
    // `local` directly.
    fs::copy_file(local, server.root() / "source.bin");

    // A Drovik session per transfer, timed from OpenSession to the end of the
    // transfer, as curl's time covers its connection and login but not its QUIT.
    auto drovik = [&](const std::function<std::int32_t(varnel::Drovik&)>& transfer) {
      // A fresh session for each transfer, so no round reuses another round's connection. The
      // transfer callback returns nonzero on success. An hFTP() of 0 after OpenSession counts as a
      // failed login, and the transfer is then skipped. CloseSession falls outside the timed span,
      // as curl's QUIT does.
      varnel::Drovik ftp;
      ftp.FtpError.Add([](std::int32_t number, const std::string& text) {
        std::fprintf(stderr, "FtpError %d: %s\n", number, text.c_str());
      });
      ftp.RemoteHost("127.0.0.1");
      ftp.RemotePort(server.port());
      ftp.PassiveFlag(true);
      double seconds = Seconds([&] {
        ftp.OpenSession();
        return ftp.hFTP() != 0 && transfer(ftp) != 0;
      });
      ftp.CloseSession();
      return seconds;
    };

    std::vector<double> drovik_up, drovik_down, curl_up, curl_down;
    const fs::path drovik_target = dir / "drovik_down.bin", curl_target = dir / "curl_down.bin";
    // Each download starts from the same state: no target, nothing waiting
    // to be written to disk.
    auto settle = [&] {
      // Removing both targets and syncing keeps dirty pages left by the previous round from being
      // flushed during the next timed one.
      fs::remove(drovik_target);
      fs::remove(curl_target);
      ::sync();
    };
    auto drovik_down_round = [&] {
      settle();
      drovik_down.push_back(drovik([&](varnel::Drovik& ftp) {
        return ftp.GetFile("source.bin", drovik_target.string(), false, 0);
      }));
    };
    auto curl_down_round = [&] {
      settle();
      // curl's time is counted up to the end of its transfer, and the sync is added afterwards, so
      // the total matches Drovik's write, sync and rename.
      curl_down.push_back(
          CurlSeconds({"/usr/bin/curl", "-o", curl_target.string(), base + "source.bin"}, dir) +
          SyncSeconds(curl_target, dir));
    };
    auto drovik_up_round = [&] {
      drovik_up.push_back(drovik(
          [&](varnel::Drovik& ftp) { return ftp.PutFile(local.string(), "drovik.bin", 0); }));
    };
    auto curl_up_round = [&] {
      curl_up.push_back(
          CurlSeconds({"/usr/bin/curl", "-T", local.string(), base + "curl.bin"}, dir));
    };
    // Each side goes first in turn, so that the page cache and the disk's
    // moods fall on both alike.
    for (int round = 0; round < kRounds; ++round) {
      // Even rounds put Drovik first and odd rounds put curl first. With 9 rounds, Drovik leads 5
      // of them.
      if (round % 2) {
        curl_down_round();
        drovik_down_round();
      } else {
        drovik_down_round();
        curl_down_round();
      }
    }
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2) {
        curl_up_round();
        drovik_up_round();
      } else {
        drovik_up_round();
        curl_up_round();
      }
    }

    using varnel::bench::Median;
    // For example, 200e6 bytes in 1.6 s gives 200 / 1.6 = 125 MB/s.
    auto mbps = [](double seconds) { return static_cast<double>(kFileBytes) / 1e6 / seconds; };
    // Time ratios are taken curl over Drovik, which equals Drovik's throughput over curl's. For
    // example, curl at 2.0 s and Drovik at 1.6 s gives 1.25, printed as 125% and counted as target
    // met.
    const double down = Median(curl_down) / Median(drovik_down);
    const double up = Median(curl_up) / Median(drovik_up);
    std::printf("200 MB on loopback, on processor %d; medians of %d alternating rounds\n", cpu,
                kRounds);
    std::printf("%-9s %12s %22s %8s %8s\n", "", "Drovik MB/s", "curl MB/s", "ratio", "target");
    std::printf("%-9s %12.1f %22.1f %7.0f%% %8s\n", "download", mbps(Median(drovik_down)),
                mbps(Median(curl_down)), 100 * down, ">=100%");
    std::printf("%-9s %12s %22s\n", "", "(to disk)", "(curl -o F && sync F)");
    std::printf("%-9s %12.1f %22.1f %7.0f%% %8s\n", "upload", mbps(Median(drovik_up)),
                mbps(Median(curl_up)), 100 * up, "-");
    std::printf("download against curl -o F && sync F: %s\n",
                down >= 1.0 ? "target met" : "target missed");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_ftp_transfer: %s\n", e.what());
    rc = 1;
  }
  // The error_code form keeps cleanup from throwing. By this point `server` has gone out of scope,
  // so vsftpd has already been stopped, on success and on failure alike.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
