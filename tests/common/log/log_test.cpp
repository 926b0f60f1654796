/*
 * Tests ErrLogOut and its helpers. ErrLogOut rewrites the caller's text into a line of date, time,
 * program version in parentheses and the message cleaned by SqlStrConv. It appends that line in
 * CP932 with CRLF to err.log in the program folder. When State().CnSql is open, it also inserts a
 * row built by LogInsertStatement into the central ログテーブル. The fixture pins the clock, names the
 * executable Kelvar and gives each test its own program folder. The version appears only when a
 * stamped program of that name is installed there.
 */
#include "common/log/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/state/state.h"
#include "platform/files/paths.h"
#include "platform/text/clock.h"
#include "support/central_tables.h"
#include "support/elf_fixture.h"
#include "support/executable_name.h"
#include "support/file_modes.h"
#include "support/odbc_fixture.h"
#include "support/pinned_clock.h"
#include "support/program_folder.h"
#include "support/tds_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// "2024年3月5日" in CP932.
const std::string kDateCp932 =
    "2024\x94\x4e"
    "3\x8c\x8e"
    "5\x93\xfa";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  void InstallStampedProgram(const std::string& name) {
    // Copies a test binary stamped with version 1.2.15 under the given name, so lines logged for
    // that program carry "(1.2.15)".
    fs::copy_file(VARNEL_BIN_DIR "/version_stamped", folder_ / name);
  }
  fs::path Log() const { return folder_ / "err.log"; }

  testing::ProgramFolder folder_;
  testing::ExecutableName exe_name_{"Kelvar"};
  testing::PinnedClock clock_{[] { return platform::MakeDateTime(2024, 3, 5, 9, 7, 3); }};
};

TEST_F(LogTest, WritesTheStampedLineInTheCodePageWithCrLf) {
  InstallStampedProgram("Kelvar.exe");
  std::string text = "Kelvar(MdbConnect):it's\r\nbroken\r\n";
  ErrLogOut(text, "YES");
  // Each CRLF is dropped, not turned into a space, so "it's\r\nbroken" becomes "it''sbroken"; the
  // trailing CRLF goes too, and the file line gets a single CRLF of its own.
  EXPECT_EQ(text, "2024年3月5日9:07:03(1.2.15) - Kelvar(MdbConnect):it''sbroken");
  EXPECT_EQ(ReadFileBytes(Log()),
            kDateCp932 + "9:07:03(1.2.15) - Kelvar(MdbConnect):it''sbroken\r\n");

  // Appends; the flag changes nothing; the message's own characters are kept.
  std::string second = "店舗";
  ErrLogOut(second, "NO");
  EXPECT_EQ(ReadFileBytes(Log()), kDateCp932 +
                                      "9:07:03(1.2.15) - Kelvar(MdbConnect):it''sbroken\r\n" +
                                      kDateCp932 + "9:07:03(1.2.15) - \x93\x58\x95\xdc\r\n");
}

TEST_F(LogTest, DateAndTimeComeFromOneReadingAcrossMidnight) {
  int readings = 0;
  // The first clock reading is one second before midnight and every later one is midnight of the
  // next day; a line built from two readings would pair 5 March's date with 0:00:00.
  platform::SetClock([&readings] {
    return readings++ == 0 ? platform::MakeDateTime(2024, 3, 5, 23, 59, 59)
                           : platform::MakeDateTime(2024, 3, 6, 0, 0, 0);
  });
  std::string text = "x";
  ErrLogOut(text, "YES");
  EXPECT_EQ(text, "2024年3月5日23:59:59() - x");
}

TEST_F(LogTest, VersionComesFromTheProgramWithOrWithoutExtension) {
  const struct {
    const char* program;
    const char* installed;  // nothing installed when empty
    const char* prefix;
  } cases[] = {
      {"Kelvar", "Kelvar", "(1.2.15) - "},
      {"Galdrin", "Galdrin.exe", "(1.2.15) - "},
      {"Borkel", "", "() - "},
  };
  for (const auto& c : cases) {
    platform::OverrideExeName(c.program);
    // All cases share one folder, so programs installed for earlier cases stay; Borkel finds no
    // file with or without .exe and gets empty parentheses.
    if (*c.installed) InstallStampedProgram(c.installed);
    std::string text = "x";
    ErrLogOut(text, "YES");
    EXPECT_EQ(text, std::string("2024年3月5日9:07:03") + c.prefix + "x") << c.program;
  }
}

TEST_F(LogTest, EachLineGoesToTheFileNowAtThePath) {
  auto one_line = [](const std::string& message) {
    return kDateCp932 + "9:07:03() - " + message + "\r\n";
  };
  std::string text = "first";
  ErrLogOut(text, "YES");
  fs::remove(Log());  // as the log deletion of a sibling program does
  text = "second";
  ErrLogOut(text, "YES");
  // The file is opened anew for each line: after removal the next line creates a new file holding
  // only that line, rather than writing into the deleted one.
  EXPECT_EQ(ReadFileBytes(Log()), one_line("second"));
  fs::rename(Log(), folder_ / "moved.log");
  text = "third";
  ErrLogOut(text, "YES");
  // After the rename, "second" stays in the moved file and "third" lands in a newly created
  // err.log.
  EXPECT_EQ(ReadFileBytes(Log()), one_line("third"));
  EXPECT_EQ(ReadFileBytes(folder_ / "moved.log"), one_line("second"));
}

// A log that a Windows peer named "Err.log" is the log: the logger appends to
// it, as the log shipping and the log deletion find it, and makes no second.
TEST_F(LogTest, AnExistingLogOfAnotherCaseIsTheLog) {
  WriteFileBytes(folder_ / "Err.log", "earlier\r\n");
  std::string text = "x";
  ErrLogOut(text, "YES");
  EXPECT_EQ(ReadFileBytes(folder_ / "Err.log"), "earlier\r\n" + kDateCp932 + "9:07:03() - x\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "err.log"));
}

TEST(ExeVerGet, GivesMajorMinorRevisionAsSignedWords) {
  testing::TempDir dir;
  EXPECT_EQ(ExeVerGet(VARNEL_BIN_DIR "/version_stamped"), platform::Variant("1.2.15"));
  testing::ElfLayout layout;
  layout.words = {65535, 32768, 9, 40000};
  WriteFileBytes(dir / "high", testing::MakeElf(layout));
  // Each part is read as a signed 16-bit word: 65535 gives -1, 32768 gives -32768, and 40000 gives
  // 40000 - 65536 = -25536; the third word, 9, is left out of the result.
  EXPECT_EQ(ExeVerGet((dir / "high").string()), platform::Variant("-1.-32768.-25536"));

  WriteFileBytes(dir / "script.sh", "#!/bin/sh\nexit 0\n");
  // A file without the stamp, here a shell script, and a missing file both give an empty Variant.
  EXPECT_TRUE(ExeVerGet((dir / "script.sh").string()).IsEmpty());
  EXPECT_TRUE(ExeVerGet((dir / "missing.exe").string()).IsEmpty());
}

TEST(SqlStrConv, DoublesApostrophesAndDropsNulCrLf) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"it's", "it''s"},
      {"''", "''''"},
      {"a\r\nb\rc\nd", "abcd"},
      {std::string("n\0u'l\0", 6), "nu''l"},
      {"店'舗\r\n", "店''舗"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    // The argument is changed in place and the same text is returned; NUL, CR and LF are removed
    // wherever they are, so the 6-byte "n\0u'l\0" becomes "nu''l".
    EXPECT_EQ(SqlStrConv(text), c.out);
    EXPECT_EQ(text, c.out);
  }
}

TEST(LogInsertStatement, EmbedsTheLineAsItIsAndQuotesTheRest) {
  const struct {
    std::string kaiin_no, kaiin_name, line, statement;
  } cases[] = {
      {"0000123456", "本店", "msg",
       "insert into ログテーブル ( TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES ) VALUES ( '123456', "
       "'本店', '2024/03/05 9:07:03', 'msg' );"},
      {"12", "n", "m",
       "insert into ログテーブル ( TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES ) VALUES ( '12', 'n', "
       "'2024/03/05 9:07:03', 'm' );"},
      {"", "", "",
       "insert into ログテーブル ( TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES ) VALUES ( '', '', "
       "'2024/03/05 9:07:03', '' );"},
      // The line comes from SqlStrConv, a literal already: embedded once, so
      // the table holds a single apostrophe, as the family's other rows do.
      {"00000'1234", "O'Hara", "it''s",
       "insert into ログテーブル ( TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES ) VALUES ( '0''1234', "
       "'O''Hara', '2024/03/05 9:07:03', 'it''s' );"},
  };
  for (const auto& c : cases) {
    // TEN_CODE keeps the last six characters of KaiinNo: "0000123456" gives '123456', a shorter
    // "12" stays whole and an empty one stays empty. KaiinNo and KaiinName are quoted by doubling
    // apostrophes, while the line goes in as given.
    EXPECT_EQ(LogInsertStatement(c.kaiin_no, c.kaiin_name, "2024/03/05 9:07:03", c.line),
              c.statement);
  }
}

// The central server is the SQL Server test double, reached through FreeTDS.
class CentralLogTest : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    // The log table lives in the server's ログ catalog, which Rows reads back directly as SQLite.
    testing::CreateLogTable(server_.Catalog("ログ"));
    // The address is the test server's, so CnSql is open in every test here and each ErrLogOut
    // call also inserts a central row.
    State().CnSql.Open(
        "Provider=SQLOLEDB;Initial Catalog=ログ;User ID=sa;Password=5827;"
        "Network Address=" +
        server_.address() + "; Connect Timeout=600 ; Network Library=dbmssocn;");
    State().KaiinNo = "0000123456";
    // The apostrophe in the name shows that the row stores it singly, after the quoting in the
    // statement.
    State().KaiinName = "O'Hara本店";
  }
  std::vector<std::vector<std::string>> Rows() {
    return testing::SqliteQuery(server_.Catalog("ログ"),
                                "SELECT TEN_CODE, TEN_NAME, LOG_TIME, LOG_MES FROM ログテーブル");
  }
  testing::TempDir central_;
  testing::TdsServer server_{central_.path()};
};

TEST_F(CentralLogTest, TheRowHoldsTheFileLineAndTheShop) {
  std::string text = "Kelvar(CollectMain):it's\r\nbroken";
  ErrLogOut(text, "YES");
  const std::string line = "2024年3月5日9:07:03() - Kelvar(CollectMain):it''sbroken";
  EXPECT_EQ(text, line);
  // The file shows the apostrophe doubled; the table holds it once.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"123456", "O'Hara本店", "2024/03/05 9:07:03",
                         "2024年3月5日9:07:03() - Kelvar(CollectMain):it'sbroken"}}));
}

TEST_F(CentralLogTest, RowIsOfferedWhenTheFileCannotBeWritten) {
  fs::create_symlink("/dev/full", Log());
  ::testing::internal::CaptureStderr();
  std::string text = "Kelvar(Init):x";
  // The file write fails, yet the row still reaches the table: the central insert does not depend
  // on the file.
  ErrLogOut(text, "YES");
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0][3], "2024年3月5日9:07:03() - Kelvar(Init):x");
}

TEST_F(CentralLogTest, AFailedInsertIsIgnored) {
  testing::SqliteExec(server_.Catalog("ログ"), "DROP TABLE ログテーブル;");
  std::string text = "Kelvar(Init):x";
  ErrLogOut(text, "YES");
  // With the table gone, the insert fails silently and the file holds only the one logged line.
  EXPECT_EQ(ReadFileBytes(Log()), kDateCp932 + "9:07:03() - Kelvar(Init):x\r\n");
}

TEST_F(LogTest, UnwritableLogIsReportedAndTheCallReturns) {
  // Full disk: the log is a link to a device that is always full.
  fs::create_symlink("/dev/full", Log());
  ::testing::internal::CaptureStderr();
  std::string text = "Kelvar(Init):disk full";
  ErrLogOut(text, "YES");
  std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("err.log"), std::string::npos) << reported;
  // The stderr report names the file and carries the whole line, not only the message.
  EXPECT_NE(reported.find("2024年3月5日9:07:03() - Kelvar(Init):disk full"), std::string::npos)
      << reported;
  fs::remove(Log());

  // Read-only program folder.
  fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    testing::WithoutFileModeOverride guard;
    ::testing::internal::CaptureStderr();
    text = "Kelvar(Init):read-only";
    ErrLogOut(text, "YES");
    reported = ::testing::internal::GetCapturedStderr();
  }
  fs::permissions(folder_.path(), fs::perms::owner_all);
  // Even when nothing can be written, the caller's text is still rewritten into the log line, and
  // that line goes to stderr.
  EXPECT_EQ(text, "2024年3月5日9:07:03() - Kelvar(Init):read-only");
  EXPECT_FALSE(fs::exists(Log()));
  EXPECT_NE(reported.find("Kelvar(Init):read-only"), std::string::npos) << reported;
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveInsideALine) {
  // Lines longer than a stdio buffer would split if written in pieces.
  constexpr int kWriters = 2, kLines = 300;
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      for (int i = 0; i < kLines; ++i) {
        // Each line is 6000 copies of one letter per writer plus "|end", so a line written in
        // pieces by two processes would show mixed letters or a wrong length.
        std::string text = std::string(6000, static_cast<char>('a' + w)) + "|end";
        ErrLogOut(text, "YES");
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(ReadFileBytes(Log()));
  std::string line;
  int lines = 0;
  while (std::getline(log, line)) {
    ++lines;
    std::string prefix = kDateCp932 + "9:07:03() - ";
    // The 5 extra bytes are the four of "|end" and the CR left behind when getline splits at LF.
    ASSERT_EQ(line.size(), prefix.size() + 6000 + 5) << "line " << lines;
    char fill = line[prefix.size()];
    EXPECT_EQ(line, prefix + std::string(6000, fill) + "|end\r") << "line " << lines;
  }
  // All 600 lines must be present, with none lost to the concurrent appends.
  EXPECT_EQ(lines, kWriters * kLines);
}

// An installed program's program folder lies away from its executable (as
// with VARNEL_PROGRAM_FOLDER): the line still carries the running program's
// own version, the project's 1.0.1 stamped into this test program.
TEST(LogVersion, ProgramFolderAwayFromTheExecutableKeepsTheRunningVersion) {
  const std::string previous = platform::ProgramFolder();
  testing::TempDir folder;
  // Clearing the override lets the program folder follow VARNEL_PROGRAM_FOLDER, which is set next.
  platform::OverrideProgramFolder("");
  setenv("VARNEL_PROGRAM_FOLDER", folder.str().c_str(), 1);
  std::string text = "test_common(Here):x";
  ErrLogOut(text, "YES");
  unsetenv("VARNEL_PROGRAM_FOLDER");
  platform::OverrideProgramFolder(previous);
  // The version comes from the running test program, since the program folder holds no stamped
  // program here.
  EXPECT_NE(text.find("(1.0.1) - test_common(Here):x"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(folder / "err.log"));
}

}  // namespace
}  // namespace varnel
