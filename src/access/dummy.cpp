/*
 * Cuts a path at its last dot, so "a/b.c.mdb" gives "a/b.c"; with no dot it raises.
 */
#include "access/dummy.h"

#include "platform/runtime/error.h"

namespace varnel {

std::string ExtRemove(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) platform::Raise(platform::kErrInvalidCall);
  return path.substr(0, dot);
}

}  // namespace varnel
