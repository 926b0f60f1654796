#include "platform/wininet/ftp_transport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/files/file_beside.h"
#include "platform/files/paths.h"
#include "platform/runtime/connect_bound.h"
#include "platform/runtime/interruption.h"
#include "platform/runtime/last_error.h"
#include "platform/text/ansi_codepage.h"
#include "platform/wininet/download_writer.h"
#include "platform/wininet/ftp_listing.h"
#include "platform/wininet/ftp_reply.h"
#include "platform/wininet/transfer_observer.h"

namespace varnel::platform {
namespace {

constexpr long kReceiveBufferSize = 512 * 1024;  // fewer, larger writes on downloads

HostResolver& Resolver() {
  static HostResolver resolver;
  return resolver;
}

class CurlList {
 public:
  CurlList() = default;
  explicit CurlList(const std::vector<std::string>& items, const char* prefix = "") {
    for (const auto& item : items) list_ = curl_slist_append(list_, (prefix + item).c_str());
  }
  ~CurlList() { curl_slist_free_all(list_); }
  CurlList(const CurlList&) = delete;
  CurlList& operator=(CurlList&& other) noexcept {
    std::swap(list_, other.list_);
    return *this;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

class LocalFile {
 public:
  LocalFile() = default;
  ~LocalFile() { Close(); }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  int fd = -1;
  int Close() {
    int rc = fd >= 0 ? ::close(fd) : 0;
    fd = -1;
    return rc;
  }
};

// libcurl 7.87 to 7.88 send active-mode data in clear after PROT P (the
// server then fails the transfer); earlier and later ones encrypt it.
bool ActiveDataTlsWorks() {
  const unsigned version = curl_version_info(CURLVERSION_NOW)->version_num;
  return version < 0x075700 || version >= 0x080000;
}

// Remote names must not carry a line break: it would end the command and
// start another one on the control connection.
unsigned long CheckName(std::string_view name) {
  if (name.empty()) return kErrorInvalidParameter;
  if (name.find_first_of("\r\n") != std::string_view::npos) return kErrorInvalidName;
  return kErrorSuccess;
}

// Percent-encodes everything but unreserved characters and "/", so that
// libcurl hands the server exactly these bytes.
std::string EncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

void OverrideHostResolution(HostResolver resolver) { Resolver() = std::move(resolver); }

struct FtpTransport::Impl {
  enum class Kind { kCommands, kUpload, kDownload, kListing };
  struct Request {
    std::string path;                   // absolute; a folder ends with "/"
    std::vector<std::string> commands;  // sent before the transfer, failures read by us
    std::vector<std::string> prequote;  // sent right before the transfer command
    Kind kind = Kind::kCommands;
    const char* list_command = nullptr;
    bool ignore_size = false;
    curl_off_t upload_size = -1;
    bool fresh = false;
    bool last_on_connection = false;  // the connection is closed after it
    mutable bool observed = false;    // its bytes are reported (set as it runs)
  };
  enum class Mlsd { kUnknown, kYes, kNo };

  FtpLogin login;
  CURL* curl = nullptr;
  std::string base_url;  // "ftp://host:port", empty when the host is unusable
  unsigned long host_error = kErrorSuccess;
  // The current folder: an absolute path once the server has named one,
  // else a path relative to the login folder ("" for the login folder
  // itself), which names are then sent relative to.
  std::string cwd;
  bool cwd_absolute = false;
  FtpReplyReader reader;
  Mlsd mlsd = Mlsd::kUnknown;
  bool ascii_behind_libcurl = false;  // the server may be in ASCII mode unknown to libcurl
  LocalFile local;
  DownloadWriter download;  // into local.fd
  std::string local_path;
  std::string* listing = nullptr;
  int local_errno = 0;
  CurlList resolve;
  std::string ca_path;  // mapped, under kRequire with a CA file
  // "try" in active mode where libcurl cannot encrypt active data
  // connections: a refusal of TLS is met by a login in clear.
  bool clear_after_refusal = false;
  CURLcode last_code = CURLE_OK;
  char curl_error[CURL_ERROR_SIZE] = {};
  std::string failure_text;  // ANSI; see LastFailureText

  explicit Impl(FtpLogin l) : login(std::move(l)) {
    curl = curl_easy_init();
    BuildBaseUrl();
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.c_str());
    if (!login.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curl_error);
    ApplyTimeouts();
    ApplyTls();
  }

  ~Impl() {
    if (curl) curl_easy_cleanup(curl);  // says QUIT on the open connection
  }

  void BuildBaseUrl() {
    if (login.host.empty()) {
      host_error = kErrorInvalidParameter;
      return;
    }
    std::string host = login.host;
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    CURLU* url = curl_url();
    char* text = nullptr;
    // A host the URL parser refuses cannot be a resolvable name either.
    if (!url || curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_PORT, std::to_string(login.port).c_str(), 0) != CURLUE_OK ||
        curl_url_get(url, CURLUPART_URL, &text, 0) != CURLUE_OK) {
      host_error = kErrorInternetNameNotResolved;
    } else {
      base_url = text;
      if (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
    }
    curl_free(text);
    curl_url_cleanup(url);
  }

  void ApplyTimeouts() {
    long connect_ms = static_cast<long>(login.connect_timeout_ms);
    long receive_seconds = static_cast<long>((login.receive_timeout_ms + 999) / 1000);
    // The run's bound on connecting covers the wait for the server's words too.
    if (const auto bound = ConnectBound()) {
      connect_ms = *bound * 1000;
      receive_seconds = std::min(receive_seconds, *bound);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    if (receive_seconds < 1) receive_seconds = 1;
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, receive_seconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(login.receive_timeout_ms));
    // A data connection that stalls for the receive time-out ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, receive_seconds);
  }

  void ApplyTls() {
    const FtpTls& tls = login.tls;
    long use = tls.mode == FtpTlsMode::kOff   ? CURLUSESSL_NONE
               : tls.mode == FtpTlsMode::kTry ? CURLUSESSL_TRY
                                              : CURLUSESSL_ALL;
    if (tls.mode == FtpTlsMode::kTry && !login.passive && !ActiveDataTlsWorks()) {
      // Only the control connection can be encrypted (PROT C); a server
      // that refuses TLS gets a second login in clear (see Connect).
      use = CURLUSESSL_CONTROL;
      clear_after_refusal = true;
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, use);
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    // Servers ask data connections to resume the control connection's TLS
    // session (vsftpd by default). A TLS 1.3 session that libcurl (7.88)
    // used for an upload cannot be resumed again, so the next transfer is
    // refused ("522 ... session reuse required"); TLS 1.2 sessions resume
    // any number of times.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    // The control connection stays encrypted to the end (no CCC): its later
    // commands name the shop's files.
    bool verify = tls.mode == FtpTlsMode::kRequire;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (verify && !tls.ca_file.empty()) {
      // Only the CA file counts, not the system's CA folder beside it.
      ca_path = MapPath(tls.ca_file);
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca_path.c_str());
      curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
  }

  // libcurl hands every line of the server's replies to the header callback.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<Impl*>(self)->reader.AddLine(std::string_view(data, size * count));
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    size_t bytes = size * count;
    if (impl->listing) {
      impl->listing->append(data, bytes);
      return bytes;
    }
    if (impl->local.fd < 0) return bytes;
    if (!impl->download.Add(data, bytes)) {
      impl->local_errno = errno;
      return 0;
    }
    return bytes;
  }

  static size_t OnUpload(char* buffer, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    for (;;) {
      ssize_t n = ::read(impl->local.fd, buffer, size * count);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      impl->local_errno = errno;
      return CURL_READFUNC_ABORT;
    }
  }

  // libcurl's transfer callback: the bytes moved so far, for the thread's
  // observer.
  static int OnTransferInfo(void* data, curl_off_t download_total, curl_off_t downloaded,
                            curl_off_t upload_total, curl_off_t uploaded) {
    // A stop asked (Ctrl-C, SIGTERM) ends the connect or transfer under way.
    if (Interrupted()) return 1;
    const Request& request = *static_cast<const Request*>(data);
    if (!request.observed) return 0;
    const bool upload = request.kind == Kind::kUpload;
    const curl_off_t total = upload ? upload_total : download_total;
    ReportTransfer({upload, upload ? uploaded : downloaded, total > 0 ? total : -1});
    return 0;
  }

  std::string Url(const std::string& path) const {
    // "%2F" makes the path absolute for libcurl, which then sends it whole
    // and never changes directory on its own.
    if (!path.empty() && path.front() == '/') return base_url + "/%2F" + EncodePath(path.substr(1));
    return base_url + "/" + EncodePath(path);
  }

  // The path a name is sent with: absolute, or relative to the login folder
  // while the server has named no folder.
  std::string Absolute(std::string_view name) const {
    if (!name.empty() && name.front() == '/') return std::string(name);
    if (name.empty()) return cwd;
    return cwd + (cwd.empty() || cwd.back() == '/' ? "" : "/") + std::string(name);
  }

  // A folder's path ends in "/"; the login folder stays "".
  static std::string AsFolder(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
  }

  // Whether the kept control connection may carry the next command. Nothing
  // may wait on an idle control connection: pending bytes are the server's
  // farewell (a 421 reply, the end of the stream), so the connection is
  // known dead before anything is sent on it.
  bool KeptConnectionUsable() const {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD) {
      return true;  // none kept: libcurl logs in anew anyway
    }
    pollfd watch{socket, POLLIN | POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) == 0;
  }

  bool PrepareAttempt(const Request& request) {
    reader.StartOperation();
    local_errno = 0;
    curl_error[0] = '\0';
    failure_text.clear();
    if (listing) listing->clear();
    if (request.kind == Kind::kUpload || request.kind == Kind::kDownload) {
      if (::lseek(local.fd, 0, SEEK_SET) < 0 ||
          (request.kind == Kind::kDownload && ::ftruncate(local.fd, 0) < 0)) {
        local_errno = errno;
        return false;
      }
      download.Restart();
    }
    return true;
  }

  CURLcode Perform(const Request& request) {
    if (!curl) return CURLE_FAILED_INIT;
    std::string url = Url(request.path);
    CurlList commands(request.commands, "*");
    CurlList prequote(request.prequote);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands.get());
    curl_easy_setopt(curl, CURLOPT_PREQUOTE, prequote.get());
    curl_easy_setopt(curl, CURLOPT_NOBODY, request.kind == Kind::kCommands ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, request.kind == Kind::kUpload ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.list_command);
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, request.ignore_size ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, request.upload_size);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::OnUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    // Bytes are counted for a program that shows them, and only then.
    const bool observed =
        (request.kind == Kind::kUpload || request.kind == Kind::kDownload) && TransferObserved();
    // Called for every request, as it also looks for a stop request.
    request.observed = observed;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    // A connection the server has closed since the last operation is
    // replaced by a new login before anything is sent. One that breaks once
    // the command is on its way is reported, never repeated: the server may
    // have carried the command out (a rename, a delete) and only its reply
    // was lost.
    bool fresh = request.fresh || !KeptConnectionUsable();
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, request.last_on_connection ? 1L : 0L);
    CURLcode rc = PrepareAttempt(request) ? curl_easy_perform(curl) : CURLE_WRITE_ERROR;
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_PREQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 0L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    return rc;
  }

  // "host:port" as the failures name the server.
  std::string Where() const {
    bool ipv6 = login.host.find(':') != std::string::npos && login.host.front() != '[';
    return (ipv6 ? "[" + login.host + "]" : login.host) + ":" + std::to_string(login.port);
  }

  std::string Trusted() const {
    return ca_path.empty() ? "the system's CA certificates" : "the CA file " + ca_path;
  }

  std::string CaFileProblem() const {
    if (::access(ca_path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "it holds no PEM certificate";
  }

  unsigned long TlsFailure(unsigned long code, const std::string& cause) {
    failure_text = ToAnsi("FTP over TLS with " + Where() + " failed: " + cause);
    return code;
  }

  unsigned long TlsFailure(CURLcode rc) {
    std::string detail = curl_error[0] ? curl_error : curl_easy_strerror(rc);
    switch (rc) {
      case CURLE_USE_SSL_FAILED:
        return TlsFailure(kErrorInternetSecurityChannelError,
                          "the server refused TLS (\"" + FromAnsi(reader.LastText()) +
                              "\"), which FtpTls=require asks for. FtpTls=try goes on in "
                              "clear with a server without TLS.");
      case CURLE_PEER_FAILED_VERIFICATION:
        return TlsFailure(kErrorInternetInvalidCa,
                          "the server's certificate does not verify against " + Trusted() + " (" +
                              detail +
                              "). Name the CA that signed it in FtpCaFile, and the server by a "
                              "name its certificate holds.");
      case CURLE_SSL_CACERT_BADFILE:
        if (ca_path.empty()) {
          return TlsFailure(kErrorInternetSecurityChannelError,
                            "the system's CA certificates cannot be read (" + detail +
                                "). FtpCaFile may name a PEM file of CA certificates instead.");
        }
        return TlsFailure(kErrorInternetSecurityChannelError,
                          "the CA file " + ca_path + " cannot be read (" + CaFileProblem() +
                              "). FtpCaFile names a PEM file of CA certificates.");
      default:
        return TlsFailure(kErrorInternetSecurityChannelError,
                          "the TLS handshake failed (" + detail + ")." +
                              (login.tls.mode == FtpTlsMode::kTry
                                   ? " FtpTls=off speaks plain FTP to a server whose TLS fails."
                                   : ""));
    }
  }

  unsigned long Failure(CURLcode rc) {
    last_code = rc;
    // libcurl reports a 421 reply (the server ends the session) as a
    // time-out or a broken connection; the server's words say more.
    bool service_closed = reader.LastCode() == 421;
    switch (rc) {
      case CURLE_USE_SSL_FAILED:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_INVALIDCERTSTATUS:
        return TlsFailure(rc);
      case CURLE_OK:
        return kErrorSuccess;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return kErrorInternetNameNotResolved;
      case CURLE_COULDNT_CONNECT:
        return kErrorInternetCannotConnect;
      case CURLE_OPERATION_TIMEDOUT:
        return service_closed ? kErrorInternetExtendedError : kErrorInternetTimeout;
      case CURLE_FTP_ACCEPT_TIMEOUT:
        return kErrorInternetTimeout;
      case CURLE_WRITE_ERROR:
      case CURLE_READ_ERROR:
      case CURLE_ABORTED_BY_CALLBACK:
        return local_errno ? SystemErrorFromErrno(local_errno, local_path.c_str())
                           : kErrorInternetOperationCancelled;
      case CURLE_OUT_OF_MEMORY:
        return kErrorNotEnoughMemory;
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
      case CURLE_GOT_NOTHING:
      case CURLE_PARTIAL_FILE:
        return service_closed ? kErrorInternetExtendedError : kErrorInternetConnectionAborted;
      default:
        return reader.replies().empty() ? kErrorInternetInternalError : kErrorInternetExtendedError;
    }
  }

  // Runs commands on the control connection. Their replies are the last ones
  // of the operation; the first refusal among them is the failure.
  unsigned long RunCommands(const std::vector<std::string>& commands, bool fresh = false,
                            std::vector<FtpReply>* results = nullptr,
                            bool last_on_connection = false) {
    Request request;
    request.path = "/";
    request.commands = commands;
    request.fresh = fresh;
    request.last_on_connection = last_on_connection;
    CURLcode rc = Perform(request);
    if (rc != CURLE_OK) return Failure(rc);
    const auto& replies = reader.replies();
    if (replies.size() < commands.size()) return kErrorInternetInternalError;
    auto first = replies.end() - static_cast<std::ptrdiff_t>(commands.size());
    for (auto it = first; it != replies.end(); ++it) {
      if (it->code >= 400) {
        reader.SetLastText(it->text);
        return kErrorInternetExtendedError;
      }
    }
    if (results) results->assign(first, replies.end());
    return kErrorSuccess;
  }

  unsigned long Connect() {
    if (!curl) return kErrorInternetInternalError;
    if (host_error) return host_error;
    if (const auto& resolver = Resolver()) {
      std::vector<std::string> addresses = resolver(login.host);
      if (addresses.empty()) return kErrorInternetNameNotResolved;
      std::string entry = login.host + ":" + std::to_string(login.port) + ":";
      for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i];
      resolve = CurlList({entry});
    }
    if (login.tls.mode == FtpTlsMode::kRequire && !login.passive && !ActiveDataTlsWorks()) {
      return TlsFailure(kErrorInternetSecurityChannelError,
                        std::string("active data connections cannot be encrypted with libcurl ") +
                            curl_version_info(CURLVERSION_NOW)->version +
                            " (from 8.0.0 on they can); passive mode encrypts them.");
    }
    unsigned long rc = RunCommands({}, true);
    if (rc != kErrorSuccess && clear_after_refusal && last_code == CURLE_USE_SSL_FAILED) {
      // As "try" does: a server without TLS gets the session in clear.
      curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
      clear_after_refusal = false;
      rc = RunCommands({}, true);
    }
    if (rc != kErrorSuccess) return rc;
    // libcurl asks for the directory after logging in; ask ourselves only if
    // it did not.
    std::optional<std::string> path;
    bool asked = false;
    for (const auto& reply : reader.replies()) {
      if (reply.code == 257) {
        asked = true;
        path = PwdPath(reply.text);
      }
    }
    if (!asked) {
      std::vector<FtpReply> results;
      if (auto rc = RunCommands({"PWD"}, false, &results)) return rc;
      path = PwdPath(results.back().text);
    }
    cwd_absolute = path.has_value();
    cwd = path.value_or("");
    return kErrorSuccess;
  }

  // libcurl sets image mode itself when it thinks the server is in another
  // mode; ASCII mode, which it would convert line ends for, is set by us, and
  // afterwards image mode too until libcurl knows of it again.
  std::vector<std::string> TransferType(bool ascii) {
    bool needed = ascii || ascii_behind_libcurl;
    ascii_behind_libcurl = ascii;
    if (!needed) return {};
    return {ascii ? "TYPE A" : "TYPE I"};
  }

  unsigned long OpenLocalForReading(std::string_view local_file) {
    local_path = MapPath(local_file);
    local.fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (local.fd < 0) return SystemErrorFromErrno(errno, local_path.c_str());
    struct stat st {};
    if (::fstat(local.fd, &st) != 0) return SystemErrorFromErrno(errno, local_path.c_str());
    if (S_ISDIR(st.st_mode)) return kErrorAccessDenied;
    return kErrorSuccess;
  }

  unsigned long PutFile(std::string_view local_file, std::string_view remote, bool ascii) {
    if (auto rc = CheckName(remote)) return rc;
    if (remote.back() == '/') return kErrorInvalidName;
    unsigned long rc = OpenLocalForReading(local_file);
    if (rc == kErrorSuccess) {
      struct stat st {};
      ::fstat(local.fd, &st);
      Request request;
      request.path = Absolute(remote);
      request.kind = Kind::kUpload;
      request.prequote = TransferType(ascii);
      // In ASCII mode the bytes go as they are: the server converts line ends.
      request.upload_size = static_cast<curl_off_t>(st.st_size);
      rc = Failure(Perform(request));
    }
    local.Close();
    return rc;
  }

  unsigned long GetFile(std::string_view remote, std::string_view local_file, bool fail_if_exists,
                        bool ascii) {
    if (auto rc = CheckName(remote)) return rc;
    if (remote.back() == '/') return kErrorInvalidName;
    local_path = MapPath(local_file);
    struct stat st {};
    if (fail_if_exists && ::lstat(local_path.c_str(), &st) == 0) return kErrorFileExists;
    // The download goes to a file beside the target, which replaces the target
    // only once it is complete: a failed download leaves the old file alone.
    FileBeside file;
    if (!file.Create(local_path)) return SystemErrorFromErrno(errno, local_path.c_str());
    local.fd = file.fd();
    download = DownloadWriter(file.fd());
    Request request;
    request.path = Absolute(remote);
    request.kind = Kind::kDownload;
    request.prequote = TransferType(ascii);
    // The size a server announces is that of its own file, which an ASCII
    // transfer changes by its line-end conversion.
    request.ignore_size = ascii;
    unsigned long rc = Failure(Perform(request));
    local.fd = -1;  // the file's own
    if (rc == kErrorSuccess && (!download.Flush() || !file.Commit(fail_if_exists))) {
      rc = SystemErrorFromErrno(errno, local_path.c_str());
    }
    download = DownloadWriter();
    return rc;
  }

  unsigned long ChangeDirectory(std::string_view name) {
    if (auto rc = CheckName(name)) return rc;
    std::vector<std::string> commands;
    std::vector<FtpReply> results;
    if (cwd_absolute) {
      // The server may have logged us in afresh since the last change.
      if (name.front() != '/') commands.push_back("CWD " + cwd);
      commands.push_back("CWD " + std::string(name));
      commands.push_back("PWD");
      if (auto rc = RunCommands(commands, false, &results)) return rc;
    } else {
      // Names go relative to the login folder, so the server must stay
      // there: the connection that changed folder is not used again.
      commands = {"CWD " + Absolute(name), "PWD"};
      if (auto rc = RunCommands(commands, false, &results, true)) return rc;
    }
    auto path = PwdPath(results.back().text);
    cwd = path ? *path : Absolute(name);
    cwd_absolute = cwd_absolute || path || name.front() == '/';
    return kErrorSuccess;
  }

  unsigned long ListFolder(const std::string& folder, std::vector<FindData>& entries) {
    std::string body;
    listing = &body;
    Request request;
    request.path = AsFolder(folder);
    request.kind = Kind::kListing;
    CURLcode rc = CURLE_OK;
    if (mlsd != Mlsd::kNo) {
      request.list_command = "MLSD";
      // Asks for the Unix mode beside the usual facts; servers that do not
      // know the option ignore it.
      request.commands = {"OPTS MLST type;size;modify;UNIX.mode;"};
      rc = Perform(request);
      int code = reader.LastCode();
      if (rc == CURLE_OK) {
        mlsd = Mlsd::kYes;
      } else if (mlsd == Mlsd::kUnknown && (code == 500 || code == 502 || code == 504)) {
        mlsd = Mlsd::kNo;
      } else {
        listing = nullptr;
        return Failure(rc);
      }
    }
    if (mlsd == Mlsd::kNo) {
      request.list_command = "LIST";
      request.commands.clear();
      rc = Perform(request);
    }
    listing = nullptr;
    if (rc != CURLE_OK) return Failure(rc);
    auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::size_t start = 0;
    while (start < body.size()) {
      auto end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string_view line(body.data() + start, end - start);
      auto entry = mlsd == Mlsd::kYes ? ParseMlsdLine(line) : ParseListLine(line, now);
      if (entry) entries.push_back(std::move(*entry));
      start = end + 1;
    }
    if (mlsd == Mlsd::kNo) AddModificationTimes(AsFolder(folder), entries);
    return kErrorSuccess;
  }

  // LIST gives minutes at best; MDTM gives each file's time to the second.
  void AddModificationTimes(const std::string& folder, std::vector<FindData>& entries) {
    std::vector<std::string> commands;
    std::vector<FindData*> asked;
    for (auto& entry : entries) {
      if (IsDirectory(entry) || CheckName(entry.file_name)) continue;
      commands.push_back("MDTM " + folder + entry.file_name);
      asked.push_back(&entry);
    }
    if (commands.empty()) return;
    Request request;
    request.path = "/";
    request.commands = commands;
    const auto& replies = reader.replies();
    if (Perform(request) != CURLE_OK || replies.size() < commands.size()) return;
    auto reply = replies.end() - static_cast<std::ptrdiff_t>(commands.size());
    for (FindData* entry : asked) {
      if (reply->code == 213 && reply->text.size() > 4) {
        if (auto time = ParseFtpTime(std::string_view(reply->text).substr(4))) {
          entry->last_write_time = *time;
        }
      }
      ++reply;
    }
  }

  unsigned long Find(std::string_view search, std::vector<FindData>& entries) {
    entries.clear();
    if (search.find_first_of("\r\n") != std::string_view::npos) return kErrorInvalidName;
    auto slash = search.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? "" : search.substr(0, slash + 1);
    std::string_view last = slash == std::string_view::npos ? search : search.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
      return ListFolder(Absolute(search), entries);
    }
    std::vector<FindData> all;
    if (auto rc = ListFolder(Absolute(folder), all)) return rc;
    for (auto& entry : all) {
      if (MatchesPattern(entry.file_name, last)) entries.push_back(std::move(entry));
    }
    // A folder named without wildcards is searched for its contents, as LIST
    // does with a folder's name.
    if (!HasWildcards(last) && entries.size() == 1 && IsDirectory(entries.front())) {
      entries.clear();
      return ListFolder(Absolute(search), entries);
    }
    return kErrorSuccess;
  }
};

FtpTransport::FtpTransport(FtpLogin login) : impl_(std::make_unique<Impl>(std::move(login))) {}

FtpTransport::~FtpTransport() = default;

unsigned long FtpTransport::Connect() { return impl_->Connect(); }

unsigned long FtpTransport::PutFile(std::string_view local_file, std::string_view remote,
                                    bool ascii) {
  return impl_->PutFile(local_file, remote, ascii);
}

unsigned long FtpTransport::GetFile(std::string_view remote, std::string_view local_file,
                                    bool fail_if_exists, bool ascii) {
  return impl_->GetFile(remote, local_file, fail_if_exists, ascii);
}

unsigned long FtpTransport::Rename(std::string_view from, std::string_view to) {
  if (auto rc = CheckName(from)) return rc;
  if (auto rc = CheckName(to)) return rc;
  return impl_->RunCommands({"RNFR " + impl_->Absolute(from), "RNTO " + impl_->Absolute(to)});
}

unsigned long FtpTransport::Delete(std::string_view name) {
  if (auto rc = CheckName(name)) return rc;
  return impl_->RunCommands({"DELE " + impl_->Absolute(name)});
}

unsigned long FtpTransport::MakeDirectory(std::string_view name) {
  if (auto rc = CheckName(name)) return rc;
  return impl_->RunCommands({"MKD " + impl_->Absolute(name)});
}

unsigned long FtpTransport::RemoveDirectory(std::string_view name) {
  if (auto rc = CheckName(name)) return rc;
  return impl_->RunCommands({"RMD " + impl_->Absolute(name)});
}

unsigned long FtpTransport::ChangeDirectory(std::string_view name) {
  return impl_->ChangeDirectory(name);
}

unsigned long FtpTransport::Find(std::string_view search, std::vector<FindData>& entries) {
  return impl_->Find(search, entries);
}

std::string FtpTransport::CurrentDirectory() const {
  if (impl_->cwd_absolute) return impl_->cwd;
  return impl_->cwd.empty() ? "." : impl_->cwd;
}

const std::string& FtpTransport::LastReply() const { return impl_->reader.LastText(); }

const std::string& FtpTransport::LastFailureText() const { return impl_->failure_text; }

void FtpTransport::SetTimeouts(unsigned long connect_timeout_ms, unsigned long receive_timeout_ms) {
  impl_->login.connect_timeout_ms = connect_timeout_ms;
  impl_->login.receive_timeout_ms = receive_timeout_ms;
  if (impl_->curl) impl_->ApplyTimeouts();
}

}  // namespace varnel::platform
