/*
 * Tests the settings helpers of the common code: the WakeInit and ErrSts flag setters, credential
 * lookup and storage, and the endpoint addresses. Each test points the program folder at a
 * temporary folder with a reset state, and restores the previous folder afterwards, so any file
 * the helpers create lands only there. The flag setters write to the files named in
 * State().IniFile and ErrIniFile. Credentials live in credentials.ini in the program folder, and
 * endpoints are read from BrontalPro.ini with loopback defaults.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/credentials.h"
#include "common/endpoints.h"
#include "common/state.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Runs each test in a program folder of its own, with a fresh common state.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::ProgramFolder();
    platform::OverrideProgramFolder(folder_.str());
    ResetState();
  }
  void TearDown() override {
    platform::OverrideProgramFolder(previous_);
    ResetState();
  }
  std::string previous_;
  testing::TempDir folder_;
};

TEST_F(SettingsTest, FlagSettersWriteZeroOrOne) {
  // The paths use a backslash separator, yet the files appear in the temporary folder under their
  // plain names, as the checks below read them.
  State().IniFile = folder_.str() + "\\BrontalPro.ini";
  State().ErrIniFile = folder_.str() + "\\BrontalPro_err.ini";
  const struct {
    std::int16_t flag;
    const char* text;
  } cases[] = {{-1, "1"}, {0, "0"}, {1, "1"}, {7, "1"}};
  for (const auto& c : cases) {
    std::int16_t flag = c.flag;
    WakeInitSet(flag);
    ErrStsSet(flag);
    EXPECT_EQ(flag, c.flag);
    // Each write replaces the key's value, so after several cases each file still holds just the
    // [Wake] section with one line.
    EXPECT_EQ(ReadFileBytes(folder_ / "BrontalPro.ini"),
              std::string("[Wake]\r\nWakeInit=") + c.text + "\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "BrontalPro_err.ini"),
              std::string("[Wake]\r\nErrSts=") + c.text + "\r\n");
  }
}

TEST_F(SettingsTest, FlagSettersBeforeInitChangeNothing) {
  std::int16_t flag = -1;
  WakeInitSet(flag);
  ErrStsSet(flag);
  // With IniFile and ErrIniFile left empty by ResetState, the setters create no file at all.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(SettingsTest, CredentialsDefaultToTheBuiltInValues) {
  EXPECT_EQ(CredentialsFile(), folder_.str() + "/credentials.ini");
  EXPECT_EQ(GetCredential(kAccessDatabasePassword), "h2wqpn5m");
  EXPECT_EQ(GetCredential(kInStorePassword), "5827");
  EXPECT_EQ(GetCredential(kNinsyoPassword), "Hq1Wy8Zi5Am2Lg5Cb4Mf9Rc2Sn9Zp8Ct3Kg1Io5Kg7Ce7Tz2Af");
  EXPECT_EQ(GetCredential(kVerUpPassword), "k3lb0doa0zlb0bty7feu3old1imi4awc1trs0len5rtt9rjc2m");
  // Reading the defaults creates no credentials file.
  EXPECT_FALSE(fs::exists(CredentialsFile()));
}

TEST_F(SettingsTest, StoredCredentialsWinAndTheFileIsPrivate) {
  constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
  ASSERT_TRUE(SetCredential(kInStorePassword, "s3cret"));
  EXPECT_EQ(GetCredential(kInStorePassword), "s3cret");
  EXPECT_EQ(GetCredential(kAccessDatabasePassword), "h2wqpn5m");
  // The file is created readable and writable by its owner only; a stored value overrides its
  // default while other keys keep theirs.
  EXPECT_EQ(fs::status(CredentialsFile()).permissions() & fs::perms::all, kOwnerOnly);

  // A file that was made readable by others is closed again on the next write.
  fs::permissions(CredentialsFile(), fs::perms::others_read, fs::perm_options::add);
  ASSERT_TRUE(SetCredential(kVerUpPassword, "other"));
  EXPECT_EQ(fs::status(CredentialsFile()).permissions() & fs::perms::all, kOwnerOnly);
  // Keys are kept in the order they were set, under one [Credentials] section with CRLF line ends.
  EXPECT_EQ(ReadFileBytes(CredentialsFile()),
            "[Credentials]\r\nInStorePassword=s3cret\r\nVerUpPassword=other\r\n");
  // Never in the settings file, which the log shipping uploads.
  EXPECT_FALSE(fs::exists(folder_ / "BrontalPro.ini"));
}

TEST_F(SettingsTest, EndpointsDefaultToLoopbackAndFollowTheSettingsFile) {
  EXPECT_EQ(BuiltInCentralAddress(), "127.0.0.1");
  EXPECT_EQ(HeadOfficeAddress(), "127.0.0.1");
  EXPECT_EQ(DefaultUpdateHost(), "127.0.0.1");
  // PubFolderHost has no default address and stays empty until the settings file gives one.
  EXPECT_EQ(PubFolderHost(), "");
  WriteFileBytes(folder_ / "BrontalPro.ini",
                 "[Endpoints]\r\nCentralAddress=127.0.0.10\r\nHeadOfficeAddress=127.0.0.20\r\n"
                 "DefaultUpdateHost=127.0.0.30\r\nPubFolderHost=127.0.0.40\r\n");
  // Values are read from the file on each call, so writing it changes the next results without a
  // reset.
  EXPECT_EQ(BuiltInCentralAddress(), "127.0.0.10");
  EXPECT_EQ(HeadOfficeAddress(), "127.0.0.20");
  EXPECT_EQ(DefaultUpdateHost(), "127.0.0.30");
  EXPECT_EQ(PubFolderHost(), "127.0.0.40");
}

}  // namespace
}  // namespace varnel
