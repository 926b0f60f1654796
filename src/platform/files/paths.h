// Windows paths of the system ("c:\front\Borkel.mdb") mapped onto this
// machine: a drive letter maps under the drive root, names resolve without
// regard to case, both slashes separate.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// VARNEL_DRIVE_ROOT, else $XDG_DATA_HOME/varnel/drives, else
// ~/.local/share/varnel/drives.
std::string DriveRoot();

// The local path for a Windows or local path. Existing components are matched
// without regard to case; missing ones are kept as written.
std::string MapPath(std::string_view path);

// "X:..." with a drive letter.
bool IsDrivePath(std::string_view path);

// The running executable's own file (never the folder set for tests).
std::string ExecutablePath();
// Folder of the running executable (or the folder set for tests).
std::string ProgramFolder();
// File name of the running executable without extension (or the name set for
// tests).
std::string ExeName();

// Tests run the system's procedures as if they were another program in
// another folder. Empty texts restore the real values.
void OverrideProgramFolder(std::string folder);
void OverrideExeName(std::string name);

}  // namespace varnel::platform
