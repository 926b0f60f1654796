// Every test process runs on a drive root and program folder of its own, so
// no test touches the user's files or another test's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/paths.h"

int main(int argc, char** argv) {
  std::string base = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
  if (!mkdtemp(base.data())) return 2;
  std::filesystem::create_directories(base + "/drives");
  std::filesystem::create_directories(base + "/program");
  setenv("VARNEL_DRIVE_ROOT", (base + "/drives").c_str(), 1);
  setenv("VARNEL_TEST_BASE", base.c_str(), 1);
  varnel::platform::OverrideProgramFolder(base + "/program");
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("VARNEL_KEEP_TEST_FILES")) {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  return rc;
}
