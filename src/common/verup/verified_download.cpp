/*
 * Decides whether a downloaded program may be installed. DownloadIsWhole takes the listing record
 * of the last FindFile and compares its size with the local file. DigestMatches then searches for
 * "<remote>.sha256", downloads it beside the local file, reads and deletes it, and compares it
 * with the local file's SHA-256. Any exception along the way makes the answer false.
 */
#include "common/verup/verified_download.h"

#include <memory>

#include "common/verup/update_settings.h"
#include "platform/files/file_digest.h"
#include "platform/files/file_statements.h"
#include "platform/files/scripting_fso.h"

namespace varnel {
namespace {

// RemoteFile() gives the record as a reference, a value or a shared pointer,
// depending on the version of the FTP class; the record is copied at once.
[[maybe_unused]] const FTPFile& Record(const FTPFile& file) { return file; }
[[maybe_unused]] const FTPFile& Record(const std::shared_ptr<FTPFile>& file) { return *file; }

bool SizeMatches(const std::string& local, const FTPFile& listed) {
  // A finished search with no entry gives false: an unlisted file has no size to trust.
  if (listed.SearchEnd || listed.FileType == 16) return false;
  return static_cast<double>(platform::FileLen(local)) == listed.FileSize;
}

bool DigestMatches(Drovik& ftp, const std::string& remote, const std::string& local) {
  const std::string remote_sum = remote + ".sha256";
  ftp.FindFile(remote_sum);
  const FTPFile found = Record(ftp.RemoteFile());
  if (found.SearchEnd) return !RequireChecksum();
  const std::string local_sum = local + ".sha256";
  bool fetched = ftp.GetFile(remote_sum, local_sum, false, 0) != 0;
  std::optional<std::string> expected;
  if (fetched) {
    expected = platform::ReadSha256File(local_sum);
    if (platform::FileSystemObject().FileExists(local_sum)) platform::Kill(local_sum);
  }
  // A failed fetch or an unreadable digest leaves expected empty, so the result is false.
  return expected && platform::FileSha256(local) == expected;
}

}  // namespace

bool DownloadIsWhole(Drovik& ftp, const std::string& remote, const std::string& local) {
  try {
    const FTPFile listed = Record(ftp.RemoteFile());
    // The order matters: DigestMatches calls FindFile and so replaces the listing record that
    // SizeMatches reads.
    return SizeMatches(local, listed) && DigestMatches(ftp, remote, local);
  } catch (...) {
    return false;
  }
}

}  // namespace varnel
