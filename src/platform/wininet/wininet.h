// Stands in for the WinInet FTP functions: an Internet session handle, FTP
// connection handles that each hold one logged-in control connection, and
// find handles over a directory listing. Failures return 0 / false and leave
// their code for GetLastError; after ERROR_INTERNET_EXTENDED_ERROR the
// server's reply is read with InternetGetLastResponseInfo. Only the calling
// thread's handles and last error are involved; nothing is asynchronous.
//
// Remote names are ANSI bytes as they go on the wire, each up to its first
// NUL. Local files are Windows or local paths (see MapPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_time.h"

namespace varnel::platform {

using HInternet = std::uintptr_t;  // 0 is no handle

// Internet error codes (the system codes are in last_error.h).
inline constexpr unsigned long kErrorInternetTimeout = 12002;
inline constexpr unsigned long kErrorInternetExtendedError = 12003;
inline constexpr unsigned long kErrorInternetInternalError = 12004;
inline constexpr unsigned long kErrorInternetNameNotResolved = 12007;
inline constexpr unsigned long kErrorInternetOperationCancelled = 12017;
inline constexpr unsigned long kErrorInternetIncorrectHandleType = 12018;
inline constexpr unsigned long kErrorInternetCannotConnect = 12029;
inline constexpr unsigned long kErrorInternetConnectionAborted = 12030;
// FTP over TLS: the server's certificate does not verify; TLS could not be
// set up (refused under kRequire, a failed handshake, an unreadable CA file).
// Both come with a description for InternetGetLastResponseInfo.
inline constexpr unsigned long kErrorInternetInvalidCa = 12045;
inline constexpr unsigned long kErrorInternetSecurityChannelError = 12157;

inline constexpr unsigned long kInternetOpenTypePreconfig = 0;
inline constexpr unsigned long kInternetServiceFtp = 1;
inline constexpr int kInternetDefaultFtpPort = 21;
inline constexpr unsigned long kInternetFlagPassive = 0x08000000;
inline constexpr unsigned long kInternetFlagReload = 0x80000000;
inline constexpr unsigned long kFtpTransferTypeAscii = 1;
inline constexpr unsigned long kFtpTransferTypeBinary = 2;

// Options of InternetSetOption, in milliseconds. Set on the session handle
// they apply to the connections opened after; set on a connection, to it.
inline constexpr unsigned long kInternetOptionConnectTimeout = 2;
inline constexpr unsigned long kInternetOptionReceiveTimeout = 6;
inline constexpr unsigned long kDefaultTimeoutMs = 60'000;

inline constexpr std::uint32_t kFileAttributeReadonly = 0x01;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;

// FTP over TLS (explicit, AUTH TLS), which WinInet's FTP never spoke:
// - kOff: plain FTP;
// - kTry: control and data connections encrypted when the server takes
//   AUTH TLS, plain when it refuses it. The certificate is not checked:
//   encryption without authentication, which keeps passwords and files from
//   passive listeners but not from a machine posing as the server;
// - kRequire: both connections encrypted and the certificate checked
//   against `ca_file` (PEM; the system's CA certificates when empty) and
//   the host name, or the connection fails.
enum class FtpTlsMode { kOff, kTry, kRequire };
struct FtpTls {
  FtpTlsMode mode = FtpTlsMode::kTry;
  std::string ca_file;  // a Windows or local path (see MapPath)
  bool operator==(const FtpTls&) const = default;
};

// One directory entry of a listing.
struct FindData {
  std::uint32_t file_attributes = 0;
  FileTime last_write_time;  // as the server gives it (UTC on the usual servers)
  std::uint32_t file_size_high = 0;
  std::uint32_t file_size_low = 0;
  std::string file_name;  // ANSI
};

// A session handle. Proxy settings of the environment are not used: the
// FTP commands of a session need a direct control connection.
HInternet InternetOpen(unsigned long access_type = kInternetOpenTypePreconfig,
                       unsigned long flags = 0);

// Connects to an FTP server and logs in. A missing user logs in as
// "anonymous"; a missing password is blank, or the anonymous default when the
// user is missing too. Port 0 means 21. kInternetFlagPassive selects passive
// data connections, else active ones.
HInternet InternetConnect(HInternet session, std::optional<std::string_view> server, int port,
                          std::optional<std::string_view> user,
                          std::optional<std::string_view> password, unsigned long service,
                          unsigned long flags);

// Closes a handle and the handles opened under it.
bool InternetCloseHandle(HInternet handle);

bool InternetSetOption(HInternet handle, unsigned long option, unsigned long value);

// FTP over TLS for the connections opened afterwards on a session handle;
// kTry until set.
bool InternetSetFtpTls(HInternet handle, const FtpTls& tls);

// The server's last reply on this thread (its lines joined by CR LF, ANSI
// bytes), or after a TLS failure its description, cut to `buffer_length`
// bytes without splitting a character, and the error that came with it.
bool InternetGetLastResponseInfo(unsigned long& error, std::string& text,
                                 std::size_t buffer_length);

bool FtpGetCurrentDirectory(HInternet connection, std::string& directory);
bool FtpSetCurrentDirectory(HInternet connection, std::string_view directory);
bool FtpPutFile(HInternet connection, std::string_view local_file, std::string_view remote_file,
                unsigned long flags);
bool FtpGetFile(HInternet connection, std::string_view remote_file, std::string_view local_file,
                bool fail_if_exists, unsigned long flags);
bool FtpRenameFile(HInternet connection, std::string_view existing, std::string_view new_name);
bool FtpDeleteFile(HInternet connection, std::string_view file);
bool FtpCreateDirectory(HInternet connection, std::string_view directory);
bool FtpRemoveDirectory(HInternet connection, std::string_view directory);

// Reads the listing of the search string (an entry, a folder, or a folder and
// a pattern with "*" and "?") and returns a find handle on its first entry;
// an empty result fails with ERROR_NO_MORE_FILES.
HInternet FtpFindFirstFile(HInternet connection, std::string_view search, FindData& data);
bool InternetFindNextFile(HInternet find, FindData& data);

}  // namespace varnel::platform
