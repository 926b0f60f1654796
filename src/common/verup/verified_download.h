// The check that a downloaded program is whole before the version update
// installs it: a download broken off, or a file damaged on its way, would
// otherwise replace a working program with a broken one.
#pragma once

#include <string>

#include "ftp/drovik.h"

namespace varnel {

// True when the file downloaded to `local` from `remote` is whole. The last
// search of `ftp` must have been FindFile(remote), before the download:
// - the file's size is the one the server listed in that search (no entry,
//   no trust);
// - where the server holds "<remote>.sha256" (a digest as sha256sum writes
//   it), the file's digest is that one; without a digest file the download
//   passes unless RequireChecksum asks for one.
// Never raises.
bool DownloadIsWhole(Drovik& ftp, const std::string& remote, const std::string& local);

}  // namespace varnel
