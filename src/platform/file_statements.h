// The language runtime's file statements that the system uses beside the
// scripting file-system object: the folder test of Dir, MkDir, FileCopy and
// Kill. Paths are Windows or local paths, mapped as everywhere else; failures
// raise the runtime's numbered errors.
#pragma once

#include <string_view>

namespace varnel::platform {

// Dir(path, vbDirectory) <> "" for a folder: true when the folder exists.
bool FolderExists(std::string_view path);

// Creates one folder. Raises 76 when its parent is missing (a drive's root
// always exists) and 75 when it exists already or cannot be made.
void MkDir(std::string_view path);

// Copies a file over any file of the destination's name, keeping the
// source's last-write time as the platform's copy does. Raises 53 when the
// source is missing, 76 when the destination's folder is, 70 when the copy
// cannot be written.
void FileCopy(std::string_view source, std::string_view destination);

// Deletes a file. Raises 53 when it does not exist, 70 when it cannot be
// deleted.
void Kill(std::string_view path);

}  // namespace varnel::platform
