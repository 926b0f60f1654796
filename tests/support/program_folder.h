// A program folder of the test's own: the settings, credentials and log files
// of the code under test go there while the object lives.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace varnel::testing {

class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }
  std::string str() const { return folder_.str(); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempDir folder_;
  std::string previous_;
};

}  // namespace varnel::testing
