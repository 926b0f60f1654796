// The executable name the code under test sees (its log lines, the version
// it looks up) while the object lives; the real name again afterwards.
#pragma once

#include <string>

namespace varnel::testing {

class ExecutableName {
 public:
  explicit ExecutableName(std::string name);
  ~ExecutableName();
  ExecutableName(const ExecutableName&) = delete;
  ExecutableName& operator=(const ExecutableName&) = delete;
};

}  // namespace varnel::testing
