#include "config/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/error.h"
#include "support/file_modes.h"
#include "support/program_folder.h"
#include "support/raised_error.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::ReadFileBytes;

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(CredentialsTest, DefaultToTheBuiltInValues) {
  testing::ProgramFolder folder;
  EXPECT_EQ(CredentialsFile(), folder.str() + "/credentials.ini");
  EXPECT_EQ(GetCredential(kAccessDatabasePassword), "h2wqpn5m");
  EXPECT_EQ(GetCredential(kInStorePassword), "5827");
  EXPECT_EQ(GetCredential(kNinsyoPassword), "Hq3Lw8Rt2Nb6Vc1Xz7Kp4Js9Gd5Fm0Ya2Ue8Oi3Wr6Tn1Bh7Qa");
  EXPECT_EQ(GetCredential(kVerUpPassword), "k3np7qre2wty9bxa5hmc0vjg4sdl8ufo1zik6tqe3rnw7pbm2y");
  EXPECT_FALSE(fs::exists(CredentialsFile()));
}

TEST(CredentialsTest, StoredValuesWinAndTheFileIsPrivate) {
  testing::ProgramFolder folder;
  ASSERT_TRUE(SetCredential(kInStorePassword, "s3cret"));
  EXPECT_EQ(GetCredential(kInStorePassword), "s3cret");
  EXPECT_EQ(GetCredential(kAccessDatabasePassword), "h2wqpn5m");
  EXPECT_EQ(ModeOf(CredentialsFile()), 0600u);

  // A file that was made readable by others is closed again on the next write.
  fs::permissions(CredentialsFile(), fs::perms::others_read, fs::perm_options::add);
  ASSERT_TRUE(SetCredential(kVerUpPassword, "other"));
  EXPECT_EQ(ModeOf(CredentialsFile()), 0600u);
  EXPECT_EQ(ReadFileBytes(CredentialsFile()),
            "[Credentials]\r\nInStorePassword=s3cret\r\nVerUpPassword=other\r\n");
  // Never in the settings file, which the log shipping uploads.
  EXPECT_FALSE(fs::exists(folder / "BrontalPro.ini"));
}

// In a program folder its group shares, the members read the passwords and
// nobody else does; no member but the owner changes them.
TEST(CredentialsTest, InAGroupSharedFolderTheGroupReadsThem) {
  testing::ProgramFolder folder;
  ASSERT_EQ(::chmod(folder.str().c_str(), 02770), 0);
  ASSERT_TRUE(SetCredential(kInStorePassword, "s3cret"));
  EXPECT_EQ(ModeOf(CredentialsFile()), 0640u);
  ASSERT_TRUE(SetCredential(kVerUpPassword, "other"));
  EXPECT_EQ(ModeOf(CredentialsFile()), 0640u);
  EXPECT_EQ(GetCredential(kInStorePassword), "s3cret");
}

class CredentialsWarningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCredentialsWarning([this](const std::string& text) { warnings_.push_back(text); });
  }
  void TearDown() override { SetCredentialsWarning(nullptr); }

  testing::ProgramFolder folder_;
  std::vector<std::string> warnings_;
};

// A file that is there but cannot be read is an error naming it, never the
// built-in passwords in its place.
TEST_F(CredentialsWarningTest, AFileThatCannotBeReadIsAnError) {
  ASSERT_TRUE(SetCredential(kNinsyoPassword, "n1nsyo"));
  ASSERT_EQ(::chmod(CredentialsFile().c_str(), 0), 0);
  platform::Error e(0, "", "");
  {
    testing::WithoutFileModeOverride guard;
    e = ErrorOf([] { GetCredential(kNinsyoPassword); });
  }
  EXPECT_EQ(e.Number(), platform::kErrPermissionDenied);
  EXPECT_NE(e.Description().find("the credentials file " + CredentialsFile() + " cannot be read"),
            std::string::npos)
      << e.Description();
  EXPECT_NE(e.Description().find("Permission denied"), std::string::npos);
  EXPECT_EQ(e.Description().find("Hq3Lw8Rt2"), std::string::npos);
  EXPECT_TRUE(warnings_.empty());
}

// Others may read it: used, with one warning that says how to close it.
TEST_F(CredentialsWarningTest, AFileOthersMayReadIsUsedWithAWarning) {
  ASSERT_TRUE(SetCredential(kNinsyoPassword, "n1nsyo"));
  ASSERT_EQ(::chmod(CredentialsFile().c_str(), 0644), 0);
  EXPECT_EQ(GetCredential(kNinsyoPassword), "n1nsyo");
  EXPECT_EQ(GetCredential(kInStorePassword), "5827");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "the credentials file " + CredentialsFile() +
                              " has mode 0644: others can read the passwords. It is used; its "
                              "owner or root should give it mode 0640: sudo chmod 0640 " +
                              CredentialsFile());
  // Mode 0640 is what it should be: no warning.
  ASSERT_EQ(::chmod(CredentialsFile().c_str(), 0640), 0);
  EXPECT_EQ(GetCredential(kNinsyoPassword), "n1nsyo");
  EXPECT_EQ(warnings_.size(), 1u);
}

}  // namespace
}  // namespace varnel
