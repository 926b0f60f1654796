#include "platform/files/file_statements.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files/file_beside.h"
#include "platform/files/group_share.h"
#include "platform/files/paths.h"
#include "platform/files/write_all.h"
#include "platform/runtime/error.h"
#include "platform/runtime/unique_fd.h"

namespace varnel::platform {
namespace fs = std::filesystem;
namespace {

constexpr long kErrDiskFull = 61;

[[noreturn]] void RaiseFor(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      Raise(kErrDiskFull, "", "ディスクの空き容量が不足しています。");
    case ENOENT:
    case ENOTDIR:
      Raise(kErrPathNotFound);
    default:
      Raise(kErrPermissionDenied);
  }
}

// A folder made in a folder its group shares lets the group make files in it
// too (setgid and a default ACL come down from the parent; the umask may
// still have taken the group's write).
void ShareFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  const mode_t mode = st.st_mode & 07777;
  if (SharedMode(folder, mode) != mode) ::chmod(folder.c_str(), SharedMode(folder, mode));
}

bool NamesProgram(const std::string& path) {
  return path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0;
}

bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool FolderExists(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(MapPath(path), ec);
}

void MkDir(std::string_view path) {
  std::error_code ec;
  // Under the drive root a drive letter's folder may not exist yet; on the
  // shop PC the drive always does.
  if (IsDrivePath(path)) {
    const std::string drive = MapPath(path.substr(0, 2));
    if (fs::create_directories(drive, ec)) ShareFolder(drive);
  }
  const fs::path local = MapPath(path);
  if (!fs::is_directory(local.parent_path(), ec)) Raise(kErrPathNotFound);
  if (!fs::create_directory(local, ec) || ec) Raise(kErrPathFileAccess);
  ShareFolder(local);
}

void FileCopy(std::string_view source, std::string_view destination) {
  const std::string from = MapPath(source);
  const std::string to = MapPath(destination);

  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat src {};
  if (in.get() < 0 && errno == EACCES) Raise(kErrPermissionDenied);
  if (in.get() < 0 || ::fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) {
    Raise(kErrFileNotFound);
  }
  struct stat old {};
  if (::stat(to.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0) Raise(kErrPermissionDenied);
  } else if (errno != ENOENT) {
    RaiseFor(errno);
  }

  mode_t mode = src.st_mode & 07777;
  if (NamesProgram(to)) mode |= (mode & 0444) >> 2;
  // In a folder its group shares, the group may use the copy as the owner can.
  mode = SharedMode(to, mode);

  FileBeside out;
  if (!out.Create(to, 0600)) RaiseFor(errno);
  // The times of the source, as the platform's copy keeps them.
  const timespec times[2] = {src.st_atim, src.st_mtim};
  if (!CopyBytes(in.get(), out.fd()) || ::fchmod(out.fd(), mode) != 0 ||
      ::futimens(out.fd(), times) != 0 || !out.Commit()) {
    RaiseFor(errno);
  }
}

void Kill(std::string_view path) {
  const fs::path local = MapPath(path);
  std::error_code ec;
  if (!fs::is_regular_file(local, ec)) Raise(kErrFileNotFound);
  if (!fs::remove(local, ec) || ec) Raise(kErrPermissionDenied);
}

DateTime FileDateTime(std::string_view path) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0) Raise(kErrFileNotFound);
  std::tm fields{};
  ::localtime_r(&st.st_mtim.tv_sec, &fields);
  return MakeDateTime(fields.tm_year + 1900, static_cast<unsigned>(fields.tm_mon + 1),
                      static_cast<unsigned>(fields.tm_mday), fields.tm_hour, fields.tm_min,
                      fields.tm_sec);
}

std::uint64_t FileLen(std::string_view path) {
  const std::string local = MapPath(path);
  struct stat st {};
  if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Raise(kErrFileNotFound);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace varnel::platform
