// varnel verup-check and verup against the version-management table of the
// central double and the update files on the FTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/elf_fixture.h"
#include "support/odbc_fixture.h"
#include "support/version_table_fixture.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

std::string ProgramBytes(std::uint16_t major, std::uint16_t minor, std::uint16_t revision) {
  ElfLayout layout;
  layout.words = {major, minor, 0, revision};
  return MakeElf(layout);
}

class VerUpVerbTest : public VarnelTest {
 protected:
  // This PC's row, with these flags (SQL literals).
  void AddRow(const Columns& flags) {
    std::string host = "'";
    host += MachineHostName();
    host += '\'';
    Columns columns = {{"店舗コード", "'0000100001'"}, {"ホスト名", host}};
    columns.insert(columns.end(), flags.begin(), flags.end());
    InsertVersionRow(Catalog(kVersionCatalog), columns);
  }
  std::string Column(const std::string& name) const {
    auto values = VersionColumn(Catalog(kVersionCatalog), name, kShop, MachineHostName());
    if (values.size() == 1) return values[0];
    std::string count = "<";
    count += std::to_string(values.size());
    count += " rows>";
    return count;
  }
};

TEST_F(VerUpVerbTest, CheckPrintsTheFlagOfTheKind) {
  AddRow({{"CSVerFLG1", "'1'"}, {"CSVerFLG2", "NULL"}});
  struct Case {
    const char* kind;
    const char* out;
  } cases[] = {
      {"1", "kind: 1\nprogram: Galdrin\nflag: 1\n"},
      {"2", "kind: 2\nprogram: Hestorn\nflag: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CommandRun run = Varnel({"verup-check", c.kind});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  SqliteExec(Catalog(kVersionCatalog), "drop table バージョン管理テーブル;");
  CommandRun failed = Varnel({"verup-check", "1"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("varnel(VerUpKanriCheck):"), std::string::npos) << failed.err;
}

TEST_F(VerUpVerbTest, UpdatesTheFlaggedProgramsAndRecordsTheirVersions) {
  WriteFileBytes(Remote("PRO_NEW_Win7/Galdrin"), ProgramBytes(2, 3, 4));
  WriteFileBytes(Remote("PRO_NEW_Win7/Hestorn"), ProgramBytes(5, 6, 7));
  WriteFileBytes(program_ / "Galdrin.exe", ProgramBytes(2, 2, 1));
  AddRow({{"CSVerFLG1", "'1'"}, {"CSVerFLG2", "'1'"}});

  // MAIN: Hestorn runs the update itself and is left alone.
  CommandRun run = Varnel({"verup", "MAIN"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "updated: Galdrin.exe\nversions: Galdrin.exe 2.3.4\n");
  EXPECT_EQ(ReadFileBytes(program_ / "Galdrin.exe"), ProgramBytes(2, 3, 4));
  EXPECT_EQ(ReadFileBytes(program_ / "Galdrin.bk1"), ProgramBytes(2, 2, 1));
  EXPECT_FALSE(fs::exists(program_ / "Hestorn.exe"));
  EXPECT_EQ(Column("CSVerFLG1"), "2");
  EXPECT_EQ(Column("CSVerFLG2"), "1");
  EXPECT_EQ(Column("CSVer1"), "2.3.4");
  // The success line goes to err.log, as the update writes it.
  EXPECT_EQ(Logged(), std::vector<std::string>{"VerUpTreat:VerUp成功(Galdrin.exe)"});
  ExpectNoPassword(run);
}

// On a terminal a download shows its bytes while they move (the server moves
// about 100 KiB a second) and the whole once it is in.
TEST_F(VerUpVerbTest, DownloadShowsItsBytesOnATerminal) {
  WriteFileBytes(Remote("PRO_NEW_Win7/Galdrin"),
                 ProgramBytes(2, 3, 4) + std::string(300 * 1024, '\0'));
  AddRow({{"CSVerFLG1", "'1'"}});
  ftp_.LimitRate(100 * 1024);
  auto terminal = OnTerminal({"verup", "MAIN"});
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  const std::string& shown = terminal->output();
  EXPECT_TRUE(std::regex_search(
      shown, std::regex(R"(receiving PRO_NEW_Win7/Galdrin: [0-9.]+ KiB of 30[0-9] KiB )"
                        R"(\([0-9]+%\), [0-9.]+ KiB/s \.\.\.)")))
      << shown;
  EXPECT_TRUE(std::regex_search(
      shown, std::regex(R"(received PRO_NEW_Win7/Galdrin: 30[0-9] KiB in [0-9.]+ s \()")))
      << shown;
}

TEST_F(VerUpVerbTest, FailedDownloadExits1) {
  AddRow({{"CSVerFLG3", "'1'"}});  // Brontal flagged, but not on the server
  CommandRun run = Varnel({"verup", "INIT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "updated: none\nversions: none\n");
  EXPECT_NE(run.err.find("VerUpTreat:更新できませんでした(Brontal.exe)"), std::string::npos)
      << run.err;
  // varnel's own line says what the download met.
  EXPECT_NE(run.err.find("varnel verup: the download of Brontal.exe failed (127.0.0.1:" +
                         std::to_string(ftp_.port()) + ", Brontal.exe): FTP: 550"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Column("CSVerFLG3"), "1");
}

}  // namespace
}  // namespace varnel::testing
