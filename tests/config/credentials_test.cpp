#include "config/credentials.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_folder.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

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
  constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
  ASSERT_TRUE(SetCredential(kInStorePassword, "s3cret"));
  EXPECT_EQ(GetCredential(kInStorePassword), "s3cret");
  EXPECT_EQ(GetCredential(kAccessDatabasePassword), "h2wqpn5m");
  EXPECT_EQ(fs::status(CredentialsFile()).permissions() & fs::perms::all, kOwnerOnly);

  // A file that was made readable by others is closed again on the next write.
  fs::permissions(CredentialsFile(), fs::perms::others_read, fs::perm_options::add);
  ASSERT_TRUE(SetCredential(kVerUpPassword, "other"));
  EXPECT_EQ(fs::status(CredentialsFile()).permissions() & fs::perms::all, kOwnerOnly);
  EXPECT_EQ(ReadFileBytes(CredentialsFile()),
            "[Credentials]\r\nInStorePassword=s3cret\r\nVerUpPassword=other\r\n");
  // Never in the settings file, which the log shipping uploads.
  EXPECT_FALSE(fs::exists(folder / "BrontalPro.ini"));
}

}  // namespace
}  // namespace varnel
