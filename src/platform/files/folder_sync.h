// A name made, renamed or removed in a folder lasts a power cut only once the
// folder itself is synced: syncing the file keeps its data, not its name.
#pragma once

#include <string>

namespace varnel::platform {

// The folder of a local path: "." for a bare name, "/" at the top.
std::string FolderOf(const std::string& path);

// Syncs the folder that holds `path` (a local path). False with errno set
// when the folder cannot be opened or synced.
bool SyncFolderOf(const std::string& path);

}  // namespace varnel::platform
