/*
 * Checks that the endpoint getters give loopback defaults without a settings file and follow
 * BrontalPro.ini once it exists, and that the FtpTls value maps to a mode with the CA file path
 * passed through unchanged.
 */
#include "config/endpoints.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"

namespace varnel {
namespace {

TEST(EndpointsTest, DefaultToLoopbackAndFollowTheSettingsFile) {
  testing::ProgramFolder folder;
  EXPECT_EQ(BuiltInCentralAddress(), "127.0.0.1");
  EXPECT_EQ(HeadOfficeAddress(), "127.0.0.1");
  EXPECT_EQ(DefaultUpdateHost(), "127.0.0.1");
  EXPECT_EQ(PubFolderHost(), "");
  EXPECT_EQ(SqlServerProtocolVersion(), "7.4");
  // The file is written after the first reads, so the getters must read it again on later calls
  // rather than keep the defaults.
  testing::WriteFileBytes(
      folder / "BrontalPro.ini",
      "[Endpoints]\r\nCentralAddress=127.0.0.10\r\nHeadOfficeAddress=127.0.0.20\r\n"
      "DefaultUpdateHost=127.0.0.30\r\nPubFolderHost=127.0.0.40\r\n"
      "[SQLSERVER]\r\nTDSVersion=7.2\r\n");
  EXPECT_EQ(BuiltInCentralAddress(), "127.0.0.10");
  EXPECT_EQ(HeadOfficeAddress(), "127.0.0.20");
  EXPECT_EQ(DefaultUpdateHost(), "127.0.0.30");
  EXPECT_EQ(PubFolderHost(), "127.0.0.40");
  EXPECT_EQ(SqlServerProtocolVersion(), "7.2");
}

TEST(EndpointsTest, FtpTlsTriesByDefaultAndTakesUnknownValuesAsRequire) {
  testing::ProgramFolder folder;
  using platform::FtpTlsMode;
  // With no settings file at all: try mode and an empty CA file.
  EXPECT_EQ(FtpTlsSettings(), (platform::FtpTls{FtpTlsMode::kTry, ""}));
  const struct {
    const char* value;
    FtpTlsMode mode;
  } cases[] = {
      {"try", FtpTlsMode::kTry},
      {"TRY", FtpTlsMode::kTry},
      {"", FtpTlsMode::kTry},
      {"off", FtpTlsMode::kOff},
      {" Off ", FtpTlsMode::kOff},
      {"require", FtpTlsMode::kRequire},
      {"Require", FtpTlsMode::kRequire},
      {"required", FtpTlsMode::kRequire},
      {"of", FtpTlsMode::kRequire},
      {"no", FtpTlsMode::kRequire},
  };
  for (const auto& c : cases) {
    // Each case rewrites the whole file, so nothing carries over between cases.
    testing::WriteFileBytes(folder / "BrontalPro.ini",
                            std::string("[Endpoints]\r\nFtpTls=") + c.value +
                                "\r\nFtpCaFile=c:\\front\\Brontal\\ca.pem\r\n");
    EXPECT_EQ(FtpTlsSettings(), (platform::FtpTls{c.mode, "c:\\front\\Brontal\\ca.pem"}))
        << "FtpTls=" << c.value;
  }
}

}  // namespace
}  // namespace varnel
