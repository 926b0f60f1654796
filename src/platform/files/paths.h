// Windows paths of the system ("c:\front\Borkel.mdb") mapped onto this
// machine: a drive letter maps under the drive root, names resolve without
// regard to case, both slashes separate.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// VARNEL_DRIVE_ROOT; else, for an installed program, the state folder's
// drives/ (/var/lib/varnel/drives); else $XDG_DATA_HOME/varnel/drives, else
// ~/.local/share/varnel/drives.
std::string DriveRoot();

// The local path for a Windows or local path. Existing components are matched
// without regard to case; missing ones are kept as written.
std::string MapPath(std::string_view path);

// "X:..." with a drive letter.
bool IsDrivePath(std::string_view path);

// The running executable's own file (never the folder set for tests).
std::string ExecutablePath();
// The folder of the program's settings, logs and sibling programs: the folder
// set for tests; else VARNEL_PROGRAM_FOLDER; else, for an installed program,
// c:\front\Brontal under the drive root, the folder the log shipping and the
// version update name; else the folder of the running executable.
std::string ProgramFolder();
// The running program's file as the program folder holds it (folder and
// executable name), or the executable itself where the program folder lies
// elsewhere (an installed program, VARNEL_PROGRAM_FOLDER).
std::string ProgramFile();
// True when the running executable lies in the folder the programs are
// installed to: an installed program cannot write beside itself.
bool RunningInstalled();
// File name of the running executable without extension (or the name set for
// tests).
std::string ExeName();

// Tests run the system's procedures as if they were another program in
// another folder. Empty texts restore the real values.
void OverrideProgramFolder(std::string folder);
void OverrideExeName(std::string name);

}  // namespace varnel::platform
