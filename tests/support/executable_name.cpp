#include "support/executable_name.h"

#include <utility>

#include "platform/files/paths.h"

namespace varnel::testing {

// Overrides the executable name through platform::OverrideExeName while the object lives, and
// passes an empty name when it is destroyed.
ExecutableName::ExecutableName(std::string name) { platform::OverrideExeName(std::move(name)); }

ExecutableName::~ExecutableName() { platform::OverrideExeName(""); }

}  // namespace varnel::testing
