/*
 * Gives every upload test a machine of its own. SetUp points VARNEL_DRIVE_ROOT and the program
 * folder at the fixture's temp dirs, saving the previous values for TearDown. It then resets the
 * common state and fills it with the member number, server_'s port and the FTP account. Windows
 * paths are mapped onto the drive root by platform::MapPath. The folder listings come back sorted,
 * and the log helpers read and remove err.log in the program folder.
 */
#include "upload_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files/paths.h"
#include "support/err_log.h"
#include "support/store_fixture.h"

namespace varnel::testing {
namespace fs = std::filesystem;

void UploadTest::SetUp() {
  const char* root = std::getenv("VARNEL_DRIVE_ROOT");
  // An unset variable is kept as an empty string, and TearDown writes that back.
  previous_root_ = root ? root : "";
  ::setenv("VARNEL_DRIVE_ROOT", drives_.str().c_str(), 1);
  previous_folder_ = platform::ProgramFolder();
  platform::OverrideProgramFolder(program_.str());
  // Resetting comes before the fields are filled, so no earlier test's state carries over.
  ResetState();
  CommonState& st = varnel::State();
  st.KaiinNo = kKaiinNo;
  st.FtpPort = std::to_string(server_.port());
  st.FtpId = kFtpUser;
  st.FtpPassword = kFtpPassword;
  // Bak and logs are created on server_'s root. The tests that want an empty Bak remove and
  // recreate it.
  fs::create_directories(server_.root() / "Bak");
  fs::create_directories(server_.root() / "logs");
}

void UploadTest::TearDown() {
  ::setenv("VARNEL_DRIVE_ROOT", previous_root_.c_str(), 1);
  platform::OverrideProgramFolder(previous_folder_);
  // Resetting again keeps this test's state out of the next test.
  ResetState();
}

fs::path UploadTest::Local(const std::string& windows_path) {
  return platform::MapPath(windows_path);
}

void UploadTest::Put(const std::string& windows_path, const std::string& bytes) {
  WriteFileBytes(Local(windows_path), bytes);
}

std::vector<std::string> UploadTest::FilesIn(const std::string& windows_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload makes a missing folder yield an empty list instead of throwing.
  for (const auto& e : fs::directory_iterator(Local(windows_folder), ec)) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified. Sorting lets tests compare with ElementsAre.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> UploadTest::FilesInRemote(const std::string& path) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Remote(path), ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> UploadTest::Logged() const { return ErrLogMessages(program_.str()); }

void UploadTest::ClearLog() const { RemoveErrLog(program_.str()); }

}  // namespace varnel::testing
