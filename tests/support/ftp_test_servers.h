// Real FTP servers for the tests, started on a free loopback port and
// stopped with the object: pyftpdlib (a user and an anonymous account,
// controllable) and vsftpd (anonymous with write rights). Given a
// certificate, either also speaks FTP over TLS (AUTH TLS, PROT P) without
// requiring it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_ports.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace varnel::testing {

inline constexpr char kFtpUser[] = "kaiin";
inline constexpr char kFtpPassword[] = "secret";

// A child process in its own process group, ended with it.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  bool Running();

 private:
  pid_t pid_ = -1;
};

class PyFtpServer {
 public:
  explicit PyFtpServer(const std::optional<ServerCertificate>& tls = std::nullopt);
  int port() const { return port_; }
  // The folder the accounts see as "/".
  const std::filesystem::path& root() const { return root_; }

  // Closes every control connection, without a reply; returns when done.
  void DropConnections();
  // Makes the server close the connection that sends the next command.
  void DropOnNextCommand();
  // Makes the server carry out the next command of this name ("RNTO"), then
  // close the connection without answering it.
  void DropAfterCommand(const std::string& command);
  // The server sends these bytes in place of its next 550 reply.
  void ReplaceNext550(const std::string& reply);
  // Logins start in this folder below root() ("/home/kaiin").
  void SetLoginFolder(const std::string& folder);
  // PWD names its folder without quotes ("unquoted") or names none ("none").
  void SetPwdStyle(const std::string& style);
  // Data connections opened from now on move at most this many bytes a second.
  void LimitRate(int bytes_per_second);
  // Control connections accepted so far, and the commands received.
  int Connections() const;
  std::vector<std::string> Commands() const;
  // TLS handshakes completed so far on control and on data connections.
  int TlsControlConnections() const;
  int TlsDataConnections() const;

 private:
  void WaitForFlag(const std::filesystem::path& flag) const;
  int CountEvents(const std::string& event) const;
  TempDir dir_;
  std::filesystem::path root_, control_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
};

class VsftpdServer {
 public:
  // On a loopback address and port of the caller's choice (a port below 1024
  // needs the privilege to bind it); port 0 takes a free one.
  explicit VsftpdServer(const std::string& address = "127.0.0.1", int port = 0,
                        const std::optional<ServerCertificate>& tls = std::nullopt);
  int port() const { return port_; }
  const std::filesystem::path& root() const { return root_; }
  // The server's protocol log: every command and reply, and with TLS a line
  // "SSL version: ..." for each encrypted connection, control or data.
  std::string Log() const;

 private:
  std::string address_;
  TempDir dir_;
  std::filesystem::path root_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
};

// Sets a file's last-write time (UTC calendar fields).
void SetFileTimeUtc(const std::filesystem::path& path, int year, int month, int day, int hour,
                    int minute, int second);

}  // namespace varnel::testing
