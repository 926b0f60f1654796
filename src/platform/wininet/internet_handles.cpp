// The handles of the WinInet stand-in: a table of session, connection and
// find objects; each function checks its handle, calls the FTP transport and
// leaves the failure code for GetLastError.
#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/last_error.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/ascii_text.h"
#include "platform/wininet/ftp_transport.h"
#include "platform/wininet/wininet.h"

namespace varnel::platform {
namespace {

// Used by InternetConnect when no user is given; a given user with no password gets an empty
// password instead of kAnonymousPassword.
constexpr char kAnonymousUser[] = "anonymous";
constexpr char kAnonymousPassword[] = "ftp@example.com";

// One entry of the handle table; which fields matter depends on kind, as the trailing comments
// mark. parent links a connection to its session and a find to its connection, so closing a handle
// can close everything below it.
struct HandleObject {
  enum class Kind { kSession, kConnection, kFind };
  Kind kind = Kind::kSession;
  HInternet parent = 0;
  // InternetConnect copies the session's timeouts into the new connection, so later changes to the
  // session do not reach connections that already exist.
  unsigned long connect_timeout_ms = kDefaultTimeoutMs;
  unsigned long receive_timeout_ms = kDefaultTimeoutMs;
  FtpTls tls;                               // session
  std::unique_ptr<FtpTransport> transport;  // connection
  std::vector<FindData> entries;            // find
  // Index of the entry InternetFindNextFile returns next; FtpFindFirstFile hands out entry 0
  // itself and sets this to 1.
  std::size_t next = 0;
};

// Process-wide and guarded by mutex; handles are the map keys, so a handle stops resolving as soon
// as its entry is erased.
struct HandleTable {
  std::mutex mutex;
  std::map<HInternet, std::shared_ptr<HandleObject>> objects;
  // The first handle issued is last plus 4, and each later one is 4 more than the one before.
  HInternet last = 0xCC0000;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
HandleTable& Table() {
  static HandleTable table;
  return table;
}

// Per thread, like the last error: InternetGetLastResponseInfo reports what the calling thread's
// last operation left, not another thread's.
thread_local std::string last_response;
thread_local unsigned long last_response_error = 0;

HInternet Register(std::shared_ptr<HandleObject> object) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  table.last += 4;
  table.objects.emplace(table.last, std::move(object));
  return table.last;
}

// The object of a handle of the given kind, or nothing with the last error set.
std::shared_ptr<HandleObject> Lookup(HInternet handle, HandleObject::Kind kind) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(handle);
  if (it == table.objects.end()) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  // A known handle of the wrong kind gets a different error from an unknown one, for example a
  // find handle passed where a connection is needed.
  if (it->second->kind != kind) {
    SetLastError(kErrorInternetIncorrectHandleType);
    return nullptr;
  }
  // The caller gets its own shared_ptr, so the object stays alive even if InternetCloseHandle
  // erases it from the table meanwhile.
  return it->second;
}

// Whether a failure leaves a text to read with InternetGetLastResponseInfo:
// the server's refusal, or the description of a TLS failure.
bool HasResponseInfo(unsigned long rc) {
  return rc == kErrorInternetExtendedError || rc == kErrorInternetInvalidCa ||
         rc == kErrorInternetSecurityChannelError;
}

// Records the server's last reply, or the description of the failure, for
// InternetGetLastResponseInfo and turns the transport's result into the
// function's.
bool Finish(const FtpTransport& transport, unsigned long rc) {
  // Only the two TLS codes take LastFailureText; every other result, success included, records
  // LastReply, so a successful call still leaves the reply readable, with error 0.
  bool described = HasResponseInfo(rc) && rc != kErrorInternetExtendedError;
  last_response = described ? transport.LastFailureText() : transport.LastReply();
  // Any other failure code leaves error 0 here even though the last error is set to it.
  last_response_error = HasResponseInfo(rc) ? rc : 0;
  if (rc != kErrorSuccess) {
    SetLastError(rc);
    return false;
  }
  return true;
}

// Runs an operation on the transport of a connection handle.
template <typename Operation>
bool OnConnection(HInternet handle, Operation operation) {
  // When the lookup fails, Lookup has already set the last error, the operation never runs and the
  // recorded response keeps its earlier value.
  auto object = Lookup(handle, HandleObject::Kind::kConnection);
  return object && Finish(*object->transport, operation(*object->transport));
}

// An absent text counts as having no line break.
bool HasLineBreak(std::optional<std::string_view> text) {
  return text && text->find_first_of("\r\n") != std::string_view::npos;
}

// Texts cross as C strings: only what comes before a NUL counts.
std::string_view CText(std::string_view text) { return UpToNul(text); }

// An absent text stays absent, so InternetConnect can still tell a missing user or password from
// an empty one.
std::optional<std::string_view> CText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return UpToNul(*text);
}

}  // namespace

HInternet InternetOpen(unsigned long access_type, unsigned long flags) {
  // Runs once per process, on the first call; its result is kept, so after a failure every later
  // InternetOpen fails too.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) {
    SetLastError(kErrorInternetInternalError);
    return 0;
  }
  // Only preconfigured access with no flags is accepted; anything else is refused rather than
  // ignored.
  if (access_type != kInternetOpenTypePreconfig || flags != 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  // A default HandleObject is a session with default timeouts and default TLS settings.
  return Register(std::make_shared<HandleObject>());
}

HInternet InternetConnect(HInternet session, std::optional<std::string_view> server, int port,
                          std::optional<std::string_view> user,
                          std::optional<std::string_view> password, unsigned long service,
                          unsigned long flags) {
  auto parent = Lookup(session, HandleObject::Kind::kSession);
  if (!parent) return 0;
  server = CText(server);
  user = CText(user);
  password = CText(password);
  // Port 0 becomes the default FTP port before the range check, so only values such as -1 or 70000
  // are refused.
  if (port == 0) port = kInternetDefaultFtpPort;
  // A line break in the user or password would smuggle a command in.
  if (service != kInternetServiceFtp || port < 0 || port > 65535 || !server || server->empty() ||
      HasLineBreak(user) || HasLineBreak(password)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  FtpLogin login;
  login.host = std::string(*server);
  login.port = port;
  // No user and no password gives an anonymous login; a user without a password gets an empty
  // password; a password without a user logs in as the anonymous user with that password.
  login.user = user ? std::string(*user) : std::string(kAnonymousUser);
  login.password = password ? std::string(*password)
                   : user   ? std::string()
                            : std::string(kAnonymousPassword);
  // Passive mode only when the flag is set, although FtpLogin itself defaults to passive.
  login.passive = (flags & kInternetFlagPassive) != 0;
  login.connect_timeout_ms = parent->connect_timeout_ms;
  login.receive_timeout_ms = parent->receive_timeout_ms;
  login.tls = parent->tls;
  auto object = std::make_shared<HandleObject>();
  object->kind = HandleObject::Kind::kConnection;
  object->parent = session;
  object->connect_timeout_ms = login.connect_timeout_ms;
  object->receive_timeout_ms = login.receive_timeout_ms;
  object->transport = std::make_unique<FtpTransport>(std::move(login));
  // Connect runs before Register, so a failed login leaves no handle, and the transport is
  // destroyed along with object.
  if (!Finish(*object->transport, object->transport->Connect())) return 0;
  return Register(std::move(object));
}

bool InternetCloseHandle(HInternet handle) {
  // Erased objects are held here until the lock is released, so their destructors, transports
  // included, run without blocking other threads on the table.
  std::vector<std::shared_ptr<HandleObject>> closing;  // released outside the lock
  {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    if (!table.objects.count(handle)) {
      SetLastError(kErrorInvalidHandle);
      return false;
    }
    // Closes the handle and every descendant: a session takes its connections and their find
    // handles with it. Each step rescans the whole table for children.
    std::vector<HInternet> pending{handle};
    while (!pending.empty()) {
      HInternet h = pending.back();
      pending.pop_back();
      for (const auto& [child, object] : table.objects) {
        if (object->parent == h) pending.push_back(child);
      }
      auto it = table.objects.find(h);
      closing.push_back(std::move(it->second));
      table.objects.erase(it);
    }
  }
  return true;
}

bool InternetSetOption(HInternet handle, unsigned long option, unsigned long value) {
  std::shared_ptr<HandleObject> object;
  {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(handle);
    if (it != table.objects.end()) object = it->second;
  }
  // Timeouts apply to sessions and connections, not to find handles.
  if (!object || object->kind == HandleObject::Kind::kFind) {
    SetLastError(object ? kErrorInternetIncorrectHandleType : kErrorInvalidHandle);
    return false;
  }
  if (option == kInternetOptionConnectTimeout) {
    object->connect_timeout_ms = value;
  } else if (option == kInternetOptionReceiveTimeout) {
    object->receive_timeout_ms = value;
  } else {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Only connections have a transport; on a session the new value reaches only connections created
  // afterwards.
  if (object->transport) {
    // Both values are passed, so setting one timeout keeps the other's current value.
    object->transport->SetTimeouts(object->connect_timeout_ms, object->receive_timeout_ms);
  }
  return true;
}

bool InternetSetFtpTls(HInternet handle, const FtpTls& tls) {
  // TLS settings are kept only on the session and copied by InternetConnect, so they must be set
  // before connecting.
  auto object = Lookup(handle, HandleObject::Kind::kSession);
  if (!object) return false;
  object->tls = tls;
  return true;
}

bool InternetGetLastResponseInfo(unsigned long& error, std::string& text,
                                 std::size_t buffer_length) {
  // Reads this thread's record and always succeeds, even when nothing has been recorded yet.
  error = last_response_error;
  // FitBytes decides how much of the text fits buffer_length; the rest is dropped.
  text = last_response.substr(0, FitBytes(last_response, buffer_length));
  return true;
}

bool FtpGetCurrentDirectory(HInternet connection, std::string& directory) {
  // Going through Finish means reading the directory also replaces the recorded response with the
  // transport's last reply.
  return OnConnection(connection, [&](FtpTransport& transport) {
    directory = transport.CurrentDirectory();
    return kErrorSuccess;
  });
}

bool FtpSetCurrentDirectory(HInternet connection, std::string_view directory) {
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.ChangeDirectory(CText(directory));
  });
}

bool FtpPutFile(HInternet connection, std::string_view local_file, std::string_view remote_file,
                unsigned long flags) {
  // The low two bits select the transfer type; only kFtpTransferTypeAscii means ASCII, every other
  // value transfers binary.
  bool ascii = (flags & 3) == kFtpTransferTypeAscii;
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.PutFile(CText(local_file), CText(remote_file), ascii);
  });
}

bool FtpGetFile(HInternet connection, std::string_view remote_file, std::string_view local_file,
                bool fail_if_exists, unsigned long flags) {
  bool ascii = (flags & 3) == kFtpTransferTypeAscii;
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.GetFile(CText(remote_file), CText(local_file), fail_if_exists, ascii);
  });
}

bool FtpRenameFile(HInternet connection, std::string_view existing, std::string_view new_name) {
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.Rename(CText(existing), CText(new_name));
  });
}

bool FtpDeleteFile(HInternet connection, std::string_view file) {
  return OnConnection(connection,
                      [&](FtpTransport& transport) { return transport.Delete(CText(file)); });
}

bool FtpCreateDirectory(HInternet connection, std::string_view directory) {
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.MakeDirectory(CText(directory));
  });
}

bool FtpRemoveDirectory(HInternet connection, std::string_view directory) {
  return OnConnection(connection, [&](FtpTransport& transport) {
    return transport.RemoveDirectory(CText(directory));
  });
}

HInternet FtpFindFirstFile(HInternet connection, std::string_view search, FindData& data) {
  // The find object is made before the search so Find fills its entries directly; its parent is
  // the connection, so closing the connection closes it too.
  auto object = std::make_shared<HandleObject>();
  object->kind = HandleObject::Kind::kFind;
  object->parent = connection;
  bool found = OnConnection(connection, [&](FtpTransport& transport) {
    return transport.Find(CText(search), object->entries);
  });
  if (!found) return 0;
  // An empty listing fails with kErrorNoMoreFiles and registers no handle, though Finish has
  // already recorded the reply.
  if (object->entries.empty()) {
    SetLastError(kErrorNoMoreFiles);
    return 0;
  }
  // Entry 0 is returned here, so InternetFindNextFile starts with the second entry.
  data = object->entries.front();
  object->next = 1;
  return Register(std::move(object));
}

bool InternetFindNextFile(HInternet find, FindData& data) {
  auto object = Lookup(find, HandleObject::Kind::kFind);
  if (!object) return false;
  // Once every entry is handed out, each further call fails the same way; the handle stays
  // registered until it is closed.
  if (object->next >= object->entries.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  // Entries all come from the one listing taken by FtpFindFirstFile; the server is not asked
  // again.
  data = object->entries[object->next++];
  return true;
}

}  // namespace varnel::platform
