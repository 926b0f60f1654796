// The language runtime's file statements and functions that the system uses
// beside the scripting file-system object: the folder test of Dir, MkDir,
// FileCopy, Kill, FileDateTime and FileLen. Paths are Windows or local paths,
// mapped as everywhere else; failures raise the runtime's numbered errors.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/clock.h"

namespace varnel::platform {

// Dir(path, vbDirectory) <> "" for a folder: true when the folder exists.
bool FolderExists(std::string_view path);

// Creates one folder. Raises 76 when its parent is missing (a drive's root
// always exists) and 75 when it exists already or cannot be made.
void MkDir(std::string_view path);

// Copies a file over any file of the destination's name, keeping the
// source's last-write time and permissions as the platform's copy does. The
// copy is written to a file beside the destination, synced and renamed over
// it, so the destination is at every moment the old file or the whole new
// one, never a mix, and a failed copy leaves the old one as it was.
//
// As on Windows, a read-only destination (one without any write permission)
// is not replaced. A destination named "*.exe" is a program, which Linux runs
// only with execute permission: it gets that beside each read permission.
//
// Raises 53 when the source is missing, 76 when the destination's folder is,
// 70 when the destination may not be replaced or the copy cannot be written,
// 61 when the disk (or the space allowed) is full.
void FileCopy(std::string_view source, std::string_view destination);

// Deletes a file. Raises 53 when it does not exist, 70 when it cannot be
// deleted.
void Kill(std::string_view path);

// The local date and time of the file's last change, to whole seconds.
// Raises 53 when there is no such file.
DateTime FileDateTime(std::string_view path);

// The file's size in bytes. Raises 53 when there is no such file.
std::uint64_t FileLen(std::string_view path);

}  // namespace varnel::platform
