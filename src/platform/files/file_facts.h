// What is at a path and what this account may do with it, for the reports
// of the operator command: kind, mode, owner and group, read and write.
#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

struct FileFacts {
  bool exists = false;
  bool folder = false;
  unsigned mode = 0;  // the permission bits
  std::string owner, group;
  bool readable = false, writable = false;  // by this account
  std::string problem;                      // why the path cannot be looked at; empty when it could
};

// `path` is a Windows or a local path.
FileFacts LookAtPath(std::string_view path);

// "0640".
std::string ModeText(unsigned mode);

}  // namespace varnel::platform
