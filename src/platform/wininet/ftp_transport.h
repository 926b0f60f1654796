// One FTP control connection, driven through libcurl (the only code of the
// system that calls it). The connection is opened and logged in by Connect
// and reused by every later operation; when the server has dropped it between
// two operations, the next operation logs in again and goes on.
//
// The current directory is kept here as the absolute path the server named,
// and every command names its file by absolute path, so the directory
// survives a new login. A server whose PWD reply names no path gets names
// relative to the login folder instead.
//
// A new login replaces a connection only when the connection is found dead
// before a command is sent on it; a command whose reply is lost is reported
// (ERROR_INTERNET_CONNECTION_ABORTED), never repeated.
//
// FTP over TLS as `FtpLogin::tls` says (see FtpTls): AUTH TLS first (then
// AUTH SSL, which older servers know), PBSZ 0 and PROT P after the login, so
// that data connections are encrypted too, in passive and active mode.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wininet/wininet.h"

namespace varnel::platform {

struct FtpLogin {
  std::string host;
  int port = kInternetDefaultFtpPort;
  std::string user;
  std::string password;
  bool passive = true;
  unsigned long connect_timeout_ms = kDefaultTimeoutMs;
  unsigned long receive_timeout_ms = kDefaultTimeoutMs;
  FtpTls tls;
};

class FtpTransport {
 public:
  explicit FtpTransport(FtpLogin login);
  ~FtpTransport();
  FtpTransport(const FtpTransport&) = delete;
  FtpTransport& operator=(const FtpTransport&) = delete;

  // Each operation returns 0, or the system or Internet error code of its
  // failure. Remote names are ANSI bytes; local paths are mapped.
  unsigned long Connect();
  unsigned long PutFile(std::string_view local_file, std::string_view remote, bool ascii);
  unsigned long GetFile(std::string_view remote, std::string_view local_file, bool fail_if_exists,
                        bool ascii);
  unsigned long Rename(std::string_view from, std::string_view to);
  unsigned long Delete(std::string_view name);
  unsigned long MakeDirectory(std::string_view name);
  unsigned long RemoveDirectory(std::string_view name);
  unsigned long ChangeDirectory(std::string_view name);
  unsigned long Find(std::string_view search, std::vector<FindData>& entries);

  // The absolute path of the current directory, or, when the server names
  // none, its path relative to the login folder ("." for the login folder).
  std::string CurrentDirectory() const;
  // The server's last complete reply, its lines joined by CR LF.
  const std::string& LastReply() const;
  // After a TLS failure (kErrorInternetInvalidCa,
  // kErrorInternetSecurityChannelError): what failed, with which server
  // (host:port), why and what to do, in ANSI bytes.
  const std::string& LastFailureText() const;
  void SetTimeouts(unsigned long connect_timeout_ms, unsigned long receive_timeout_ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Host names normally resolve through the system. Tests that must not send a
// name query off this machine install a resolver: it returns the addresses of
// a name, none when the name does not resolve. An empty function restores
// the system's resolution.
using HostResolver = std::function<std::vector<std::string>(const std::string& host)>;
void OverrideHostResolution(HostResolver resolver);

}  // namespace varnel::platform
