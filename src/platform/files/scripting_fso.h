// Stands in for the scripting file-system object ("Scripting.FileSystemObject"):
// the existence test and the delete that several procedures use. Paths are
// Windows or local paths, mapped as everywhere else.
#pragma once

#include <string_view>

namespace varnel::platform {

class FileSystemObject {
 public:
  // True only for an existing regular file (a folder or a missing path is false).
  bool FileExists(std::string_view path) const;
  // Deletes the file; raises error 53 when it does not exist, 70 when it
  // cannot be deleted.
  void DeleteFile(std::string_view path) const;
};

}  // namespace varnel::platform
