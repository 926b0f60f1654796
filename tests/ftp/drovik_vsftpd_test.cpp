// The main paths of Drovik against a second, unrelated server: vsftpd, which
// lists with LIST only (no MLSD) and whose anonymous account may write here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ftp/drovik.h"
#include "platform/text/clock.h"
#include "support/ftp_test_servers.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using varnel::testing::ReadFileBytes;
using varnel::testing::SetFileTimeUtc;
using varnel::testing::TempDir;
using varnel::testing::VsftpdServer;
using varnel::testing::WriteFileBytes;

// Each test gets its own vsftpd server, local temporary folder, error log and Drovik client.
// Members are built in declaration order before the constructor body runs, so server.port() is
// ready when the client is pointed at it.
class DrovikVsftpdTest : public ::testing::Test {
 protected:
  DrovikVsftpdTest() {
    // Every FtpError event is recorded as a number and text pair, so a test can assert that none
    // occurred or check the exact failures. The lambda captures this, and errors is declared
    // before ftp, so it is destroyed after the client.
    ftp.FtpError.Add([this](std::int32_t number, const std::string& text) {
      errors.emplace_back(number, text);
    });
    ftp.RemoteHost("127.0.0.1");
    ftp.RemotePort(server.port());
    // Passive mode: the client opens each data connection to the server itself.
    ftp.PassiveFlag(true);
  }

  // Walks one FindFile search until RemoteFile reports SearchEnd, copying each entry under its
  // file name. A search with no match gives an empty map, and a repeated name keeps the last entry
  // seen.
  std::map<std::string, FTPFile> Listing(const std::string& search) {
    std::map<std::string, FTPFile> found;
    ftp.FindFile(search);
    while (!ftp.RemoteFile()->SearchEnd) {
      found[ftp.RemoteFile()->FileName] = *ftp.RemoteFile();
      ftp.NextFile();
    }
    return found;
  }

  VsftpdServer server;
  TempDir local;
  std::vector<std::pair<std::int32_t, std::string>> errors;
  Drovik ftp;
};

TEST_F(DrovikVsftpdTest, AnonymousSessionTransfersAndManagesFiles) {
  ftp.OpenSession();
  // An hFTP of zero means no session was opened; the recorded errors are printed to show why.
  ASSERT_NE(ftp.hFTP(), 0u) << ::testing::PrintToString(errors);
  // CRLF line endings plus a byte above 0x7F, so that both text-mode conversion and eight-bit
  // transparency show in the results.
  WriteFileBytes(local / "crlf.txt", "a\r\nb\xe9\r\n");

  EXPECT_EQ(ftp.CreateDir("pub"), 1);
  ftp.CurDir("/pub");
  EXPECT_EQ(ftp.CurDir(), (server.root() / "pub").string());
  // The last argument picks the mode. With 0 the bytes are stored unchanged; with 1 they go as
  // text, and the server stores LF endings, as the checks below expect.
  EXPECT_EQ(ftp.PutFile((local / "crlf.txt").string(), "image.txt", 0), 1);
  EXPECT_EQ(ftp.PutFile((local / "crlf.txt").string(), "ascii.txt", 1), 1);
  EXPECT_EQ(ReadFileBytes(server.root() / "pub" / "image.txt"), "a\r\nb\xe9\r\n");
  EXPECT_EQ(ReadFileBytes(server.root() / "pub" / "ascii.txt"), "a\nb\xe9\n");
  // Fetching the text copy in text mode restores the CRLF endings and leaves the high byte
  // untouched.
  EXPECT_EQ(ftp.GetFile("ascii.txt", (local / "back.txt").string(), false, 1), 1);
  EXPECT_EQ(ReadFileBytes(local / "back.txt"), "a\r\nb\xe9\r\n");

  EXPECT_EQ(ftp.RenameFile("image.txt", "renamed.txt"), 1);
  EXPECT_EQ(ftp.DeleteFile("ascii.txt"), 1);
  EXPECT_EQ(ftp.CreateDir("sub"), 1);
  EXPECT_EQ(ftp.RemoveDir("sub"), 1);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(server.root() / "pub")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(left, ::testing::ElementsAre("renamed.txt"));
  EXPECT_THAT(errors, IsEmpty());

  // Both calls on a missing file return 0, and each is expected to add exactly one error: number
  // 12003, carrying the server's 550 reply as its text.
  EXPECT_EQ(ftp.GetFile("missing.txt", (local / "m.txt").string(), false, 0), 0);
  EXPECT_EQ(ftp.DeleteFile("missing.txt"), 0);
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& [number, text] : errors) {
    EXPECT_EQ(number, 12003);
    EXPECT_THAT(text, StartsWith("550 "));
  }
}

TEST_F(DrovikVsftpdTest, DownloadsArriveWholeOneAfterAnother) {
  // Large enough to be written in many pieces and handed to the disk while it
  // arrives, and not a whole number of pieces; then a small one over it.
  std::string big(9 * 1024 * 1024 + 12345, '\0');
  std::uint32_t x = 1;
  // Each step of this linear congruential sequence contributes its top byte. The content is
  // reproducible and varied, so a piece written at the wrong place or twice would change the file.
  for (char& c : big) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  fs::create_directories(server.root() / "pub");
  WriteFileBytes(server.root() / "pub" / "big.bin", big);
  WriteFileBytes(server.root() / "pub" / "small.bin", "tail");
  // The target already holds "old", so the download must replace it rather than append to it.
  WriteFileBytes(local / "prog.new", "old");

  ftp.OpenSession();
  ASSERT_NE(ftp.hFTP(), 0u) << ::testing::PrintToString(errors);
  EXPECT_EQ(ftp.GetFile("pub/big.bin", (local / "prog.new").string(), false, 0), 1);
  // Compared with EXPECT_TRUE so that a failure does not print nine megabytes.
  EXPECT_TRUE(ReadFileBytes(local / "prog.new") == big);
  // A smaller download over the large file must truncate it; any leftover bytes would show after
  // "tail".
  EXPECT_EQ(ftp.GetFile("pub/small.bin", (local / "prog.new").string(), false, 0), 1);
  EXPECT_EQ(ReadFileBytes(local / "prog.new"), "tail");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(local.path())) {
    files.push_back(entry.path().filename().string());
  }
  // No temporary or partial file may be left beside the target.
  EXPECT_THAT(files, ::testing::ElementsAre("prog.new"));
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikVsftpdTest, ListingGivesSecondsSizesAndTypes) {
  fs::create_directories(server.root() / "pub" / "sub");
  WriteFileBytes(server.root() / "pub" / "old.dat", "12345");
  SetFileTimeUtc(server.root() / "pub" / "old.dat", 2021, 3, 4, 5, 6, 7);
  WriteFileBytes(server.root() / "pub" / "name with blanks.txt", "x");
  { std::ofstream(server.root() / "pub" / "huge.bin"); }
  fs::resize_file(server.root() / "pub" / "huge.bin", 5ULL << 30);
  ftp.OpenSession();
  ASSERT_NE(ftp.hFTP(), 0u);

  // Listing "pub" should give exactly four entries: old.dat, the name with blanks, huge.bin and
  // the sub folder.
  auto entries = Listing("pub");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries["old.dat"].FileSize, 5);
  // The stamp set in UTC must come back with all its fields, seconds included.
  EXPECT_EQ(entries["old.dat"].FileDate, platform::MakeDateTime(2021, 3, 4, 5, 6, 7));
  // FileType is 0 for a plain file and 16 for a folder.
  EXPECT_EQ(entries["old.dat"].FileType, 0);
  EXPECT_EQ(entries["huge.bin"].FileSize, 5.0 * 1024 * 1024 * 1024);
  EXPECT_EQ(entries["sub"].FileType, 16);
  // A name containing spaces must come through whole, not cut at the first blank.
  EXPECT_TRUE(entries.count("name with blanks.txt"));
  // A wildcard pattern narrows the same folder to old.dat alone.
  EXPECT_EQ(Listing("pub/*.dat").size(), 1u);
  EXPECT_THAT(errors, IsEmpty());
}

}  // namespace
}  // namespace varnel
