/*
 * Reads and writes passwords in credentials.ini in the program folder, section Credentials.
 * GetCredential first checks the file with CheckFile, then reads the key with the built-in default
 * as fallback. CheckFile raises when the file exists but cannot be opened or is not a regular
 * file, and warns when its mode is too open. Warnings go through a hook set by
 * SetCredentialsWarning, or to standard error, once per file and mode; the hook and the warned set
 * share one mutex.
 */
#include "config/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/files/access_problem.h"
#include "platform/files/group_share.h"
#include "platform/files/paths.h"
#include "platform/files/private_file.h"
#include "platform/files/private_profile.h"
#include "platform/runtime/error.h"

namespace varnel {
namespace {

constexpr std::string_view kSection = "Credentials";
constexpr const char* kSource = "credentials.ini";

// Fallback per key for a missing file or key; any unknown key gets "".
std::string_view BuiltInDefault(std::string_view key) {
  if (key == kAccessDatabasePassword) return "h2wqpn5m";
  if (key == kInStorePassword) return "5827";
  if (key == kNinsyoPassword) return "Hq1Wy8Zi5Am2Lg5Cb4Mf9Rc2Sn9Zp8Ct3Kg1Io5Kg7Ce7Tz2Af";
  if (key == kVerUpPassword) return "k3lb0doa0zlb0bty7feu3old1imi4awc1trs0len5rtt9rjc2m";
  return "";
}

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const std::string&)>& Warn() {
  static std::function<void(const std::string&)> warn;
  return warn;
}

// Once per file and mode: every password read would repeat it.
void WarnOnce(const std::string& file, mode_t mode, const std::string& text) {
  static std::set<std::string> warned;
  std::function<void(const std::string&)> warn;
  {
    std::lock_guard<std::mutex> guard(Lock());
    // The key joins path and mode, so a changed mode warns again.
    if (!warned.insert(file + " " + std::to_string(mode)).second) return;
    // The hook is copied under the lock and called outside it, so a hook that calls
    // SetCredentialsWarning does not deadlock on the same mutex.
    warn = Warn();
  }
  if (warn) {
    warn(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

std::string ModeText(mode_t mode) {
  char text[8];
  // Keeps the permission bits only: mode 0644 prints as "0644".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Raises when the file is there and cannot be read: only a missing file
// means the built-in values. Warns when it is open to more than its owner
// and group reading it.
void CheckFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // ENOTDIR counts as missing too: a path component that is no folder means there is no file.
    if (error == ENOENT || error == ENOTDIR) return;
    platform::Raise(platform::kErrPermissionDenied, kSource,
                    "the credentials file " + file + " cannot be read, so no password is used: " +
                        platform::AccessProblem(file, error, R_OK));
  }
  struct stat st {};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!plain) {
    platform::Raise(platform::kErrPermissionDenied, kSource,
                    "the credentials file " + file + " is not a plain file");
  }
  const mode_t mode = st.st_mode & 07777;
  // Owner execute, group write or execute, or any bit for others leads on to a warning. Modes 0640
  // and 0600 return here; 0644 gives 0004 and the reason that others can read.
  if ((mode & 0137) == 0) return;
  std::string why;
  if (mode & S_IROTH) why = "others can read the passwords";
  if (mode & (S_IWOTH | S_IWGRP)) {
    why += std::string(why.empty() ? "" : " and ") + ((mode & S_IWOTH) ? "others" : "the group") +
           " can change them";
  }
  // Reached for execute bits alone, e.g. 0641 or 0740.
  if (why.empty()) why = "it allows more than reading by the group";
  WarnOnce(file, mode,
           "the credentials file " + file + " has mode " + ModeText(mode) + ": " + why +
               ". It is used; its owner or root should give it mode 0640: sudo chmod 0640 " +
               platform::ShellQuoted(file));
}

}  // namespace

std::string CredentialsFile() { return platform::ProgramFolder() + "/credentials.ini"; }

std::string GetCredential(std::string_view key) {
  const std::string file = CredentialsFile();
  CheckFile(file);
  return platform::GetPrivateProfileString(kSection, key, BuiltInDefault(key), file);
}

bool SetCredential(std::string_view key, std::string_view value) {
  std::string file = CredentialsFile();
  return platform::MakePrivateFile(file, platform::kGroupRead) &&
         platform::WritePrivateProfileString(kSection, key, value, file, platform::kGroupRead);
}

void SetCredentialsWarning(std::function<void(const std::string& text)> warn) {
  std::lock_guard<std::mutex> guard(Lock());
  Warn() = std::move(warn);
}

}  // namespace varnel
