// The cause in words of failures that lie in the shop's files: a column the
// local database lacks, a local database or data file that is not there, a
// missing program folder, a settings file that is no settings file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/odbc_fixture.h"
#include "support/store_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using FileCauseTest = VarnelTest;

bool Holds(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

TEST_F(FileCauseTest, NendoNamesTheMissingColumnAndTheMissingDatabase) {
  // The shop's 管理テーブル has no 年度開始日.
  CommandRun column = Varnel({"nendo", "--json"});
  EXPECT_EQ(column.status, 1);
  auto object = nlohmann::json::parse(column.out);
  EXPECT_EQ(object["problem"]["where"],
            "管理テーブル of the local database " + LocalDatabaseFile().string());
  EXPECT_EQ(object["problem"]["cause"], "column 年度開始日 missing");

  // No local database at the drive root: its path, said once.
  fs::remove(LocalDatabaseFile());
  CommandRun missing = Varnel({"nendo"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Holds(missing.err, "varnel nendo: the start-up failed (local database " +
                                     LocalDatabaseFile().string() + "): missing;"))
      << missing.err;
  std::size_t connects = 0;
  for (const std::string& line : Logged()) connects += Holds(line, "(MdbConnect):") ? 1 : 0;
  EXPECT_EQ(connects, 1u);
}

TEST_F(FileCauseTest, DataSendSaysTheDataFileIsMissing) {
  CommandRun run = Varnel({"data-send", "--json"});
  EXPECT_EQ(run.status, 1);
  auto object = nlohmann::json::parse(run.out);
  EXPECT_EQ(object["problem"]["what"], "a data file to send is not there");
  EXPECT_EQ(object["problem"]["where"], Local("c:\\front\\data\\borkel.dat").string());
  EXPECT_EQ(object["problem"]["cause"], "missing (no such file)");
}

TEST_F(FileCauseTest, AMissingProgramFolderIsNoEmptyJournal) {
  const fs::path gone = dir_ / "no-such-folder";
  ::setenv("VARNEL_PROGRAM_FOLDER", gone.c_str(), 1);
  CommandRun run = Varnel({"release-journal"});
  ::unsetenv("VARNEL_PROGRAM_FOLDER");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Holds(run.err, "varnel release-journal: no program folder (" + gone.string() +
                                 "): missing; set VARNEL_PROGRAM_FOLDER"))
      << run.err;
}

TEST_F(FileCauseTest, AGarbledSettingsFileIsWarnedOfOnce) {
  const fs::path ini = program_ / "BrontalPro.ini";
  for (const std::string& bytes : {std::string("\x7f"
                                               "ELF\0\0\x01garbage",
                                               13),
                                   std::string("ADDRESS=127.0.0.1\n")}) {
    WriteFileBytes(ini, bytes);
    CommandRun run = Varnel({"release-journal"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        Holds(run.err, "varnel release-journal: warning: " + ini.string() + " is no settings file"))
        << run.err;
    EXPECT_TRUE(Holds(run.err, "every setting takes its default")) << run.err;
  }
}

}  // namespace
}  // namespace varnel::testing
