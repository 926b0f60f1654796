#include "access/access_lib.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "access/dummy.h"
#include "config/credentials.h"
#include "platform/files/paths.h"
#include "platform/runtime/error.h"
#include "support/file_modes.h"
#include "support/program_folder.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

using testing::ErrorOf;

TEST(ExtRemoveTest, CutsAtTheLastDot) {
  struct Case {
    std::string path, base;
  } cases[] = {
      {"c:/front/Borkel.mdb", "c:/front/Borkel"},
      {"c:/front/Borkel.old.accdb", "c:/front/Borkel.old"},
      {"c:\\fr.ont\\Borkel", "c:\\fr"},  // the folder's dot when the name has none
      {".mdb", ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(ExtRemove(path), c.base) << c.path;
    EXPECT_EQ(path, c.path);
  }
  EXPECT_EQ(ErrorOf([] { ExtRemove("c:/front/Borkel"); }).Number(), platform::kErrInvalidCall);
}

class AccessLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    front_ = platform::MapPath("c:/front");
    fs::remove_all(front_);
    fs::create_directories(front_);
  }
  void Touch(const std::string& name) { varnel::testing::WriteFileBytes(front_ / name, ""); }

  fs::path front_;
  varnel::testing::ProgramFolder program_;
};

const std::string kTail = ";Persist Security Info=False;Jet OLEDB:Database Password=h2wqpn5m;";

TEST_F(AccessLibTest, PrefersMdbThenAccdb) {
  Touch("Borkel.accdb");
  EXPECT_EQ(MdbConnStrGet(""),
            "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=c:/front/Borkel.accdb" + kTail);
  EXPECT_EQ(MdbPathGet(""), "c:/front/Borkel.accdb");

  Touch("borkel.MDB");  // names match without regard to case, as on Windows
  EXPECT_EQ(MdbConnStrGet(""),
            "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb" + kTail);
  EXPECT_EQ(MdbPathGet(""), "c:/front/Borkel.mdb");
  // The extension of the given path plays no part.
  EXPECT_EQ(MdbConnStrGet("c:/front/Borkel.accdb"),
            "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb" + kTail);
  EXPECT_EQ(MdbPathGet("c:/front/Borkel.xyz"), "c:/front/Borkel.mdb");
}

TEST_F(AccessLibTest, NeitherFileRaisesItsNumberedError) {
  platform::Error e = ErrorOf([] { MdbConnStrGet(""); });
  EXPECT_EQ(e.Number(), 60001);
  EXPECT_EQ(e.Source(), "接続エラー");
  EXPECT_EQ(e.Description(),
            "Accessデータベースが存在しません。アプリケーションを再インストールしてください。");
  e = ErrorOf([] { MdbPathGet(""); });
  EXPECT_EQ(e.Number(), 60002);
  EXPECT_EQ(e.Source(), "環境エラー");
  EXPECT_EQ(
      e.Description(),
      "指定されたファイルはmdbもaccdbも存在しません。アプリケーションを再インストールしてください"
      "。");
  // A folder of that name is no database.
  fs::create_directories(front_ / "Borkel.mdb");
  EXPECT_EQ(ErrorOf([] { MdbConnStrGet(""); }).Number(), 60001);
}

// A database this account may not reach is not a missing one: the error says
// which folder or file is closed and what to do.
TEST_F(AccessLibTest, AFileThisAccountMayNotReachIsNamedAsSuch) {
  Touch("Borkel.mdb");
  struct Case {
    const char* what;
    fs::path closed;  // given mode 0 while the calls run
  } cases[] = {{"a folder on the way", front_}, {"the file itself", front_ / "Borkel.mdb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(c.closed, fs::perms::none);
    platform::Error conn(0, "", ""), path(0, "", "");
    {
      testing::WithoutFileModeOverride guard;
      conn = ErrorOf([] { MdbConnStrGet(""); });
      // MdbPathGet only looks for the file: it finds it unless its folder is closed.
      if (c.closed == front_) path = ErrorOf([] { MdbPathGet(""); });
    }
    fs::permissions(c.closed, fs::perms::owner_all);
    for (const platform::Error* e : {&conn, &path}) {
      if (e->Number() == 0) continue;
      EXPECT_EQ(e->Number(), platform::kErrPermissionDenied);
      EXPECT_NE(e->Description().find(c.closed.string()), std::string::npos) << e->Description();
      EXPECT_NE(e->Description().find(": Permission denied: the "), std::string::npos)
          << e->Description();
    }
  }
}

TEST_F(AccessLibTest, PasswordComesFromTheCredentialsSetting) {
  Touch("Borkel.mdb");
  ASSERT_TRUE(SetCredential(kAccessDatabasePassword, "n3wpass"));
  EXPECT_EQ(MdbConnStrGet(""),
            "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;Persist Security "
            "Info=False;Jet OLEDB:Database Password=n3wpass;");
  // A value that would end the attribute stays one value.
  ASSERT_TRUE(SetCredential(kAccessDatabasePassword, "a;Data Source=x"));
  EXPECT_EQ(MdbConnStrGet(""),
            "Provider=Microsoft.JET.OLEDB.4.0;Data Source=c:/front/Borkel.mdb;Persist Security "
            "Info=False;Jet OLEDB:Database Password=\"a;Data Source=x\";");
}

}  // namespace
}  // namespace varnel
