// Stands in for the FileCopy statement: copies a file over another.
#pragma once

#include <string_view>

namespace varnel::platform {

// Copies `source` to `destination` (Windows or local paths), replacing an
// existing destination. The copy is written to a file beside the destination,
// synced and renamed over it, so the destination is at every moment either
// the old file or the whole new one, never a mix, and a failed copy leaves
// the old one as it was.
//
// As on Windows, a read-only destination (one without any write permission)
// is not replaced, and the copy keeps the source's last-write time and
// permissions; a destination named "*.exe" is a program, which Linux runs only
// with execute permission, so it gets that beside each read permission.
//
// Raises error 53 when the source is missing, 76 when the destination's
// folder is, 70 when the destination may not be replaced or written, 61 when
// the disk (or the
// space allowed) is full.
void FileCopy(std::string_view source, std::string_view destination);

}  // namespace varnel::platform
