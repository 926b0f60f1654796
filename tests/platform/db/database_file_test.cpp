/*
 * Checks that DetectDatabaseFile goes by a file's leading bytes, not its extension. The SQLite
 * header gives Sqlite, both 24-byte Standard headers give Jet, and other content gives Other.
 */
#include "platform/db/database_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace varnel::platform::db {
namespace {

TEST(DatabaseFileTest, TellsKindsBySignature) {
  varnel::testing::TempDir dir;
  std::string jet = std::string("\0\1\0\0Standard Jet DB\0\1\0\0\0", 24);
  std::string ace = std::string("\0\1\0\0Standard ACE DB\0\2\0\0\0", 24);
  struct Case {
    std::string name, bytes;
    DatabaseFileKind kind;
  } cases[] = {
      {"a.sqlite", std::string("SQLite format 3\0rest", 20), DatabaseFileKind::Sqlite},
      {"empty.mdb", "", DatabaseFileKind::Sqlite},
      {"jet.mdb", jet, DatabaseFileKind::Jet},
      {"ace.accdb", ace, DatabaseFileKind::Jet},
      {"text.mdb", "Standard text that is no database", DatabaseFileKind::Other},
      {"short.mdb", "SQLite", DatabaseFileKind::Other},
  };
  for (const Case& c : cases) {
    varnel::testing::WriteFileBytes(dir / c.name, c.bytes);
    EXPECT_EQ(DetectDatabaseFile((dir / c.name).string()), c.kind) << c.name;
  }
  // A path that does not exist and a path naming a directory are both Missing, unlike an empty
  // file, which counts as Sqlite.
  EXPECT_EQ(DetectDatabaseFile((dir / "none.mdb").string()), DatabaseFileKind::Missing);
  EXPECT_EQ(DetectDatabaseFile(dir.str()), DatabaseFileKind::Missing);
}

}  // namespace
}  // namespace varnel::platform::db
