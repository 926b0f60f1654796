// A shop PC for the upload tests: a drive root and a program folder of its
// own, the common state filled as the central login leaves it, and a real
// FTP server (pyftpdlib) on loopback with the shop's account.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/state/state.h"
#include "ftp/drovik.h"
#include "support/executable_name.h"
#include "support/ftp_test_servers.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/temp_dir.h"

namespace varnel::testing {

class UploadTest : public ::testing::Test {
 protected:
  static constexpr const char* kKaiinNo = "0000012345";

  void SetUp() override;
  void TearDown() override;

  // A Windows path (c:\...) on this test's drive root.
  static std::filesystem::path Local(const std::string& windows_path);
  // Writes a file at a Windows path, folders included.
  static void Put(const std::string& windows_path, const std::string& bytes);
  // The file at a path below the server's root.
  std::filesystem::path Remote(const std::string& path) const { return server_.root() / path; }
  // Names in a folder of the drive root, sorted; empty when it is missing.
  static std::vector<std::string> FilesIn(const std::string& windows_folder);
  // Names in a folder below the server's root, sorted.
  std::vector<std::string> FilesInRemote(const std::string& path) const;
  // The messages of err.log (the part after the stamp), and removing it.
  std::vector<std::string> Logged() const;
  void ClearLog() const;
  // Stores a port on which connections are refused.
  void RefuseConnections() {
    varnel::State().FtpPort = std::to_string(testing::ClosedLoopbackPort());
  }

  PyFtpServer server_;
  Drovik ftp_;

 private:
  TempDir drives_, program_;
  std::string previous_root_, previous_folder_;
  ExecutableName exe_name_{"BrontalPro"};
};

}  // namespace varnel::testing
