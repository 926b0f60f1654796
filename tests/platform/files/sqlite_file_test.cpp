// The program's own SQLite files: owner-only, values back as they went in,
// transactions that hold or vanish whole, failures with SQLite's reason.
#include "platform/files/sqlite_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

// The mask 0777 drops the setgid and sticky bits. A failed stat gives 0, a mode that no
// expectation here uses.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(SqliteFileTest, FileIsReadableByItsOwnerOnly) {
  testing::TempDir dir;
  { SqliteFile created(dir.str() + "/new.db"); }
  EXPECT_EQ(ModeOf(dir / "new.db"), 0600u);

  testing::WriteFileBytes(dir / "wide.db", "");
  ::chmod((dir / "wide.db").c_str(), 0644);
  SqliteFile wide(dir.str() + "/wide.db");
  wide.Exec("CREATE TABLE t (v); INSERT INTO t VALUES (1);");
  EXPECT_EQ(ModeOf(dir / "wide.db"), 0600u);
}

TEST(SqliteFileTest, ValuesComeBackAsTheyWentIn) {
  testing::TempDir dir;
  SqliteFile file(dir.str() + "/values.db");
  file.Exec("CREATE TABLE t (n INTEGER PRIMARY KEY, v)");
  const std::string blob("\0\xff\x10", 3);
  const std::string text = "日本語 'q'";
  // One prepared statement is reused: Reset comes between runs, and each run binds the 1-based
  // parameter 1 again.
  SqliteStatement insert = file.Prepare("INSERT INTO t (v) VALUES (?)");
  insert.BindNull(1).Run();
  insert.Reset();
  insert.Bind(1, std::numeric_limits<std::int64_t>::min()).Run();
  insert.Reset();
  // The sum is compared exactly when read back, so a value rounded on the way through would fail.
  insert.Bind(1, 0.1 + 0.2).Run();
  insert.Reset();
  insert.Bind(1, std::string_view(text)).Run();
  insert.Reset();
  insert.BindBlob(1, blob).Run();

  SqliteStatement read = file.Prepare("SELECT v FROM t ORDER BY n");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Type(0), SqliteType::Null);
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Type(0), SqliteType::Integer);
  EXPECT_EQ(read.Int(0), std::numeric_limits<std::int64_t>::min());
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Type(0), SqliteType::Real);
  EXPECT_EQ(read.Real(0), 0.1 + 0.2);
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Type(0), SqliteType::Text);
  EXPECT_EQ(read.Text(0), text);
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Type(0), SqliteType::Blob);
  EXPECT_EQ(read.Blob(0), blob);
  // Step gives false once all five rows have been read.
  EXPECT_FALSE(read.Step());
}

TEST(SqliteFileTest, TransactionLeftWithoutCommitLeavesNothing) {
  testing::TempDir dir;
  const std::string path = dir.str() + "/t.db";
  SqliteFile file(path);
  file.Exec("CREATE TABLE t (v)");
  {
    // This transaction is destroyed without Commit, so its insert must be rolled back.
    SqliteTransaction dropped(file);
    file.Exec("INSERT INTO t VALUES (1)");
  }
  {
    SqliteTransaction kept(file);
    file.Exec("INSERT INTO t VALUES (2)");
    kept.Commit();
  }
  // Reading through a second connection shows only what was committed, so group_concat gives "2"
  // alone.
  SqliteFile other(path);
  SqliteStatement read = other.Prepare("SELECT group_concat(v) FROM t");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Text(0), "2");
}

TEST(SqliteFileTest, FailuresCarrySqlitesReasonAndThePath) {
  testing::TempDir dir;
  // 4096 bytes of 'x' are not a database, so opening fails. The description must hold both
  // SQLite's message and the path.
  testing::WriteFileBytes(dir / "junk.db", std::string(4096, 'x'));
  Error junk = testing::ErrorOf([&] { SqliteFile file(dir.str() + "/junk.db"); });
  EXPECT_NE(junk.Description().find("not a database"), std::string::npos) << junk.Description();
  EXPECT_NE(junk.Description().find("junk.db"), std::string::npos);

  std::filesystem::create_directories(dir / "folder.db");
  // For a directory only the path is required in the description.
  Error folder = testing::ErrorOf([&] { SqliteFile file(dir.str() + "/folder.db"); });
  EXPECT_NE(folder.Description().find("folder.db"), std::string::npos) << folder.Description();
}

}  // namespace
}  // namespace varnel::platform
