// Drovik against a real FTP server (pyftpdlib) on loopback.
#include "ftp/drovik.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>  // RENAME_NOREPLACE
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/paths.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/clock.h"
#include "platform/wininet/ftp_transport.h"
#include "support/ftp_test_servers.h"
#include "support/loopback_ports.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using varnel::testing::kFtpPassword;
using varnel::testing::kFtpUser;
using varnel::testing::PyFtpServer;
using varnel::testing::ReadFileBytes;
using varnel::testing::SetFileTimeUtc;
using varnel::testing::SilentListener;
using varnel::testing::TempDir;
using varnel::testing::WriteFileBytes;

using Errors = std::vector<std::pair<std::int32_t, std::string>>;

// Fixed text that the cases below expect when a failure has no server reply to quote: a closed
// port, a silent server and a broken connection.
constexpr char kNoText[] = "エラーが発生しています。";

// From here on, renameat2 with RENAME_NOREPLACE fails with EINVAL in this
// process, as on file systems that do not know the flag.
bool RefuseRenameNoReplace() {
#if defined(__x86_64__)
  // The filter runs per system call. Other architectures jump straight to allow. On x86_64 it
  // loads the call number, and anything but renameat2 skips three instructions to the final allow.
  // For renameat2 it loads the fifth argument (the flags). If RENAME_NOREPLACE is set, the call
  // returns EINVAL; otherwise it falls through to allow. A plain rename, or renameat2 without the
  // flag, still works.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // The length is the count of instructions, nine here, and it must match the array or the kernel
  // rejects the program.
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // Without root, the kernel accepts a filter only after no_new_privs is set, so the order
  // matters. TSYNC installs the filter on every thread of the process, not just the caller. Once
  // installed, a filter cannot be removed.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
#else
  // Other architectures cannot install this filter, so the child below exits with code 2 there.
  return false;
#endif
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Members are built in declaration order (server, local, errors, ftp) and destroyed in reverse. So
// the Drovik goes before the server it talks to, and errors outlives the listener that writes into
// it.
class DrovikTest : public ::testing::Test {
 protected:
  // Registering in the constructor means every test sees each reported error as a (number, text)
  // pair, in the order reported.
  DrovikTest() {
    ftp.FtpError.Add([this](std::int32_t number, const std::string& text) {
      errors.emplace_back(number, text);
    });
  }

  // Only sets properties and opens nothing. A port of 0 picks the fixture server's port, and
  // passive mode is always switched on.
  void Configure(const std::string& user = kFtpUser, const std::string& password = kFtpPassword,
                 int port = 0) {
    ftp.RemoteHost("127.0.0.1");
    ftp.RemotePort(port ? port : server.port());
    ftp.User(user);
    ftp.Password(password);
    ftp.PassiveFlag(true);
  }

  void Open() {
    Configure();
    ftp.OpenSession();
    // The listener's errors are printed if the login failed.
    ASSERT_NE(ftp.hFTP(), 0u) << ::testing::PrintToString(errors);
  }

  // Every entry of a search, in the server's order.
  std::vector<FTPFile> Search(const std::string& pattern) {
    // The loop depends on FindFile loading the first entry, or setting SearchEnd at once when
    // there is none. The record that carries SearchEnd is never added, so a listing of n entries
    // yields n items, not n+1.
    std::vector<FTPFile> found;
    ftp.FindFile(pattern);
    while (!ftp.RemoteFile()->SearchEnd) {
      // Copied by value, so each element keeps that step's entry whatever later steps do to the
      // record.
      found.push_back(*ftp.RemoteFile());
      ftp.NextFile();
    }
    return found;
  }

  static std::vector<std::string> Names(const std::vector<FTPFile>& files) {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.FileName);
    return names;
  }

  PyFtpServer server;
  TempDir local;
  Errors errors;
  Drovik ftp;
};

TEST_F(DrovikTest, NewObjectHasItsDefaults) {
  EXPECT_EQ(ftp.RemotePort(), 21);
  EXPECT_FALSE(ftp.PassiveFlag());
  EXPECT_EQ(ftp.hFTP(), 0u);
  // The internet handle exists from construction, before any session. That is why a time-out
  // option can be set on it before OpenSession.
  EXPECT_NE(ftp.hInternet(), 0u);
  EXPECT_EQ(ftp.RemoteHost(), "");
  EXPECT_EQ(ftp.User(), "");
  EXPECT_EQ(ftp.Password(), "");
  EXPECT_EQ(ftp.ClassName(), "Drovik Class Module");
  EXPECT_EQ(ftp.Version(), "0.9 b");
  EXPECT_FALSE(ftp.Copyright().empty());
  const FTPFile& file = *ftp.RemoteFile();
  EXPECT_EQ(file.FileName, "");
  EXPECT_EQ(file.FileSize, 0);
  // A fresh record has no date yet and holds kEmptyDate.
  EXPECT_EQ(file.FileDate, kEmptyDate);
  EXPECT_EQ(file.FileType, 0);
  EXPECT_FALSE(file.SearchEnd);
  ftp.PassiveFlag(true);
  EXPECT_TRUE(ftp.PassiveFlag());
  // Setting a name and then an empty one shows that the empty string is stored, not ignored.
  ftp.User("x");
  ftp.User("");
  EXPECT_EQ(ftp.User(), "");
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, EveryOperationBeforeOpenSessionFailsWithInvalidHandle) {
  // Error number 6 with its fixed text is what every call without a session handle reports.
  const Errors invalid_handle{{6, "ハンドルが無効です。"}};
  // CurDir returns text, so its length stands in for a result: an empty string gives 0, like the
  // other failures.
  const std::vector<std::pair<const char*, std::function<std::int32_t()>>> operations = {
      {"PutFile", [&] { return ftp.PutFile((local / "a").string(), "a", 0); }},
      {"GetFile", [&] { return ftp.GetFile("a", (local / "a").string(), false, 0); }},
      {"RenameFile", [&] { return ftp.RenameFile("a", "b"); }},
      {"DeleteFile", [&] { return ftp.DeleteFile("a"); }},
      {"CreateDir", [&] { return ftp.CreateDir("d"); }},
      {"RemoveDir", [&] { return ftp.RemoveDir("d"); }},
      {"CurDir", [&] { return static_cast<std::int32_t>(ftp.CurDir().size()); }},
  };
  // The local file exists, so PutFile fails on the handle and not on a missing source, which
  // reports number 2 instead.
  WriteFileBytes(local / "a", "data");
  for (const auto& [name, operation] : operations) {
    // Errors are cleared per operation, so each one must report exactly one error by itself.
    errors.clear();
    EXPECT_EQ(operation(), 0) << name;
    EXPECT_EQ(errors, invalid_handle) << name;
  }
  errors.clear();
  ftp.FindFile("*");
  EXPECT_TRUE(ftp.RemoteFile()->SearchEnd);
  EXPECT_EQ(errors, invalid_handle);
  // No connection reached the server, so the handle check comes before any network use.
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(DrovikTest, ErrorsReachEveryListenerAndListenersStayOptional) {
  Errors second;
  int removed_calls = 0;
  // Add returns a token that Remove takes to unregister that one listener.
  int removed = ftp.FtpError.Add([&](std::int32_t, const std::string&) { ++removed_calls; });
  ftp.FtpError.Add([&](std::int32_t n, const std::string& s) { second.emplace_back(n, s); });
  // The throwing listener goes in last. DeleteFile still returns 0 normally, so the exception does
  // not reach the caller.
  ftp.FtpError.Add([](std::int32_t, const std::string&) { throw std::runtime_error("listener"); });
  ftp.FtpError.Remove(removed);
  EXPECT_EQ(ftp.DeleteFile("a"), 0);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(second, errors);
  EXPECT_EQ(removed_calls, 0);

  // A Drovik with no listener still returns 0.
  Drovik unheard;  // nobody listens: the failure is only a result
  EXPECT_EQ(unheard.DeleteFile("a"), 0);
}

// One control connection is expected even though these seven operations include three data
// transfers.
TEST_F(DrovikTest, OneControlConnectionServesTheWholeSession) {
  Open();
  WriteFileBytes(local / "up.bin", "payload");
  EXPECT_EQ(ftp.CreateDir("Bak"), 1);
  EXPECT_EQ(ftp.PutFile((local / "up.bin").string(), "Bak/0000012345.dat", 0), 1);
  EXPECT_EQ(ftp.RenameFile("Bak/0000012345.dat", "Bak/renamed.dat"), 1);
  // Searching a directory name lists its contents, here only the renamed file.
  EXPECT_THAT(Names(Search("Bak")), ElementsAre("renamed.dat"));
  EXPECT_EQ(ftp.GetFile("Bak/renamed.dat", (local / "down.bin").string(), false, 0), 1);
  EXPECT_EQ(ReadFileBytes(local / "down.bin"), "payload");
  EXPECT_EQ(ftp.DeleteFile("Bak/renamed.dat"), 1);
  EXPECT_EQ(ftp.RemoveDir("Bak"), 1);
  EXPECT_FALSE(fs::exists(server.root() / "Bak"));
  // Paths given with a folder do not change the current directory.
  EXPECT_EQ(ftp.CurDir(), "/");
  EXPECT_THAT(errors, IsEmpty());
  EXPECT_EQ(server.Connections(), 1);

  // Closing the session zeroes the FTP handle, and later calls fail with the same invalid-handle
  // error as before any login.
  ftp.CloseSession();
  EXPECT_EQ(ftp.hFTP(), 0u);
  EXPECT_EQ(ftp.DeleteFile("x"), 0);
  EXPECT_EQ(errors, (Errors{{6, "ハンドルが無効です。"}}));
}

TEST_F(DrovikTest, LoginFailuresLeaveNoConnection) {
  // A loopback port with nothing listening, so the connect is refused at once.
  const int closed = varnel::testing::ClosedLoopbackPort();
  SilentListener silent;
  struct Case {
    const char* name;
    std::string password;
    int port;
    // The silent case waits only 300 ms, so the test does not sit through the default time-out.
    unsigned long timeout_ms;
    std::int32_t number;
    std::string text_start;
  } cases[] = {
      {"wrong password", "wrong", server.port(), platform::kDefaultTimeoutMs, 12003, "530 "},
      {"closed port", kFtpPassword, closed, platform::kDefaultTimeoutMs, 12029, kNoText},
      {"silent server", kFtpPassword, silent.port(), 300, 12002, kNoText},
  };
  for (const auto& c : cases) {
    // Each case sets its own time-out, because the option stays on the handle from one case to the
    // next.
    errors.clear();
    // Time-outs are options of the session handle, as in WinInet.
    ASSERT_TRUE(platform::InternetSetOption(ftp.hInternet(),
                                            platform::kInternetOptionConnectTimeout, c.timeout_ms));
    // Configure runs again per case, since the port and password change.
    Configure(kFtpUser, c.password, c.port);
    ftp.OpenSession();
    EXPECT_EQ(ftp.hFTP(), 0u) << c.name;
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].first, c.number) << c.name;
    // A refused login quotes the server's reply ("530 ..."). Connection failures carry the fixed
    // text instead.
    EXPECT_THAT(errors[0].second, StartsWith(c.text_start)) << c.name;
  }
}

TEST_F(DrovikTest, NamesResolveWithoutLeavingThisMachine) {
  // The guard removes the override in its destructor, so later tests resolve names normally even
  // if this one fails.
  struct ResolverGuard {
    ResolverGuard() {
      // Only ftp.store.test resolves, to loopback. Any other name gets an empty address list.
      platform::OverrideHostResolution([](const std::string& host) {
        return host == "ftp.store.test" ? std::vector<std::string>{"127.0.0.1"}
                                        : std::vector<std::string>{};
      });
    }
    ~ResolverGuard() { platform::OverrideHostResolution(nullptr); }
  } guard;
  Configure();
  // This name gets no address, so the login fails before any connection and the handle stays 0.
  ftp.RemoteHost("no-such-host.store.test");
  ftp.OpenSession();
  EXPECT_EQ(ftp.hFTP(), 0u);
  EXPECT_EQ(errors, (Errors{{12007, "サーバー名を解決できませんでした。"}}));

  errors.clear();
  ftp.RemoteHost("ftp.store.test");
  ftp.OpenSession();
  EXPECT_NE(ftp.hFTP(), 0u);
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, EmptyUserAndPasswordLogInAnonymously) {
  WriteFileBytes(server.root() / "pub" / "readme.txt", "hello");
  // Empty credentials become USER anonymous, as the server's command log shows.
  Configure("", "");
  ftp.OpenSession();
  ASSERT_NE(ftp.hFTP(), 0u);
  EXPECT_EQ(ftp.GetFile("pub/readme.txt", (local / "readme.txt").string(), false, 0), 1);
  EXPECT_EQ(ReadFileBytes(local / "readme.txt"), "hello");
  EXPECT_THAT(server.Commands(), Contains("USER anonymous"));
  // The anonymous account may only read: the refusal carries the server's words.
  EXPECT_EQ(ftp.PutFile((local / "readme.txt").string(), "pub/new.txt", 0), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 12003);
  EXPECT_THAT(errors[0].second, StartsWith("550 "));
}

// Transfer 1 converts line ends. Transfers 0 and 2 leave every byte as it is.
TEST_F(DrovikTest, AsciiModeConvertsLineEndsAndImageModeKeepsEveryByte) {
  // The bare LF after b and the bytes after c test that only CRLF pairs change on upload.
  const std::string windows_text = "a\r\nb\nc\xe9\x82\xa0\r\n";
  const std::string unix_text = "x\ny\xe9\n";
  WriteFileBytes(local / "crlf.txt", windows_text);
  WriteFileBytes(server.root() / "lf.txt", unix_text);
  Open();
  struct Case {
    std::int32_t nTransfer;
    std::string uploaded;    // on the server after PutFile of crlf.txt
    std::string downloaded;  // locally after GetFile of lf.txt
  } cases[] = {
      {1, "a\nb\nc\xe9\x82\xa0\n", "x\r\ny\xe9\r\n"},
      {0, windows_text, unix_text},
      {2, windows_text, unix_text},
  };
  // Each case overwrites the same up.txt and down.txt, so each result comes from that case alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nTransfer);
    EXPECT_EQ(ftp.PutFile((local / "crlf.txt").string(), "up.txt", c.nTransfer), 1);
    EXPECT_EQ(ReadFileBytes(server.root() / "up.txt"), c.uploaded);
    EXPECT_EQ(ftp.GetFile("lf.txt", (local / "down.txt").string(), false, c.nTransfer), 1);
    EXPECT_EQ(ReadFileBytes(local / "down.txt"), c.downloaded);
  }
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, GetFileKeepsTheLocalFileUnlessTheDownloadSucceeds) {
  WriteFileBytes(server.root() / "new.exe", "new version");
  WriteFileBytes(local / "prog.new", "old version");
  Open();

  // A third argument of true refuses to replace an existing local file, with number 80.
  EXPECT_EQ(ftp.GetFile("new.exe", (local / "prog.new").string(), true, 0), 0);
  EXPECT_EQ(errors, (Errors{{80, "ファイルが存在します。"}}));
  EXPECT_EQ(ReadFileBytes(local / "prog.new"), "old version");

  errors.clear();
  // A missing remote file fails with the server's 550 reply and leaves the local file unchanged.
  EXPECT_EQ(ftp.GetFile("missing.exe", (local / "prog.new").string(), false, 0), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 12003);
  EXPECT_THAT(errors[0].second, StartsWith("550 "));
  EXPECT_EQ(ReadFileBytes(local / "prog.new"), "old version");

  EXPECT_EQ(ftp.GetFile("new.exe", (local / "prog.new").string(), false, 0), 1);
  EXPECT_EQ(ReadFileBytes(local / "prog.new"), "new version");
  // Only prog.new remains, so a download goes to no leftover file beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()), 1)
      << "no partial download is left beside the target";
}

TEST_F(DrovikTest, GetFileWithoutReplacingAlsoWhereRenameCannotRefuseToReplace) {
  WriteFileBytes(server.root() / "new.exe", "new version");
  Open();
  const Errors exists{{80, "ファイルが存在します。"}};
  // The filter makes every renameat2 with RENAME_NOREPLACE fail with EINVAL, so GetFile has to
  // keep its no-replace rule by some other route.
  auto child = [&] {
    // Exit code 2 marks a filter that could not be installed, apart from a failed check (1).
    if (!RefuseRenameNoReplace()) std::_Exit(2);
    // The first call fills the absent target. The second must refuse with number 80, and the
    // directory still holds only one file.
    bool ok = ftp.GetFile("new.exe", (local / "prog.new").string(), true, 0) == 1 &&
              ReadFileBytes(local / "prog.new") == "new version" &&
              ftp.GetFile("new.exe", (local / "prog.new").string(), true, 0) == 0 &&
              errors == exists &&
              std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()) == 1;
    // _Exit skips destructors and atexit handlers, so the child's copy of the fixture is not torn
    // down on the way out.
    std::_Exit(ok ? 0 : 1);
  };
  // In a child process, which alone carries the filter.
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DrovikTest, WindowsLocalPathsMapUnderTheDriveRoot) {
  // MapPath gives the place where the library keeps a Windows drive path, so the test can write
  // there directly.
  fs::path data = platform::MapPath("c:\\front\\data");
  WriteFileBytes(data / "borkel.dat", "shop data");
  Open();
  EXPECT_EQ(ftp.PutFile("c:\\front\\data\\borkel.dat", "0000012345.dat", 0), 1);
  EXPECT_EQ(ReadFileBytes(server.root() / "0000012345.dat"), "shop data");
  // Different letter case in the path reaches the same mapped folder.
  EXPECT_EQ(ftp.GetFile("0000012345.dat", "C:\\Front\\Data\\copy.dat", false, 0), 1);
  EXPECT_EQ(ReadFileBytes(data / "copy.dat"), "shop data");

  // A missing local source reports number 2 and sends nothing.
  EXPECT_EQ(ftp.PutFile("c:\\front\\data\\missing.bak", "x.mdb", 0), 0);
  EXPECT_EQ(errors, (Errors{{2, "指定されたファイルが見つかりません。"}}));
}

TEST_F(DrovikTest, RefusedFileOperationsReportTheServerReply) {
  // A non-empty folder named full makes CreateDir of an existing name fail.
  WriteFileBytes(server.root() / "full" / "f", "x");
  Open();
  const std::vector<std::pair<const char*, std::function<std::int32_t()>>> operations = {
      {"rename missing", [&] { return ftp.RenameFile("missing.txt", "other.txt"); }},
      {"delete missing", [&] { return ftp.DeleteFile("missing.txt"); }},
      {"remove missing", [&] { return ftp.RemoveDir("missing"); }},
      {"create existing", [&] { return ftp.CreateDir("full"); }},
  };
  for (const auto& [name, operation] : operations) {
    errors.clear();
    EXPECT_EQ(operation(), 0) << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_EQ(errors[0].first, 12003) << name;
    EXPECT_THAT(errors[0].second, StartsWith("550 ")) << name;
  }
  // The refusals cost no new login.
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(DrovikTest, CurDirMovesRelativeToTheCurrentDirectory) {
  fs::create_directories(server.root() / "pub" / "sub");
  Open();
  EXPECT_EQ(ftp.CurDir(), "/");
  ftp.CurDir("/pub");
  EXPECT_EQ(ftp.CurDir(), "/pub");
  // A leading backslash is still taken relative to the current folder: /pub plus sub gives
  // /pub/sub.
  ftp.CurDir("\\sub");
  EXPECT_EQ(ftp.CurDir(), "/pub/sub");
  WriteFileBytes(local / "f.txt", "in sub");
  // A bare remote name lands in the current folder.
  EXPECT_EQ(ftp.PutFile((local / "f.txt").string(), "f.txt", 0), 1);
  EXPECT_EQ(ReadFileBytes(server.root() / "pub" / "sub" / "f.txt"), "in sub");
  // An empty pattern lists the current folder.
  EXPECT_THAT(Names(Search("")), ElementsAre("f.txt"));
  ftp.CurDir("..");
  EXPECT_EQ(ftp.CurDir(), "/pub");
  EXPECT_THAT(errors, IsEmpty());

  // A failed change reports the 550 reply and keeps /pub as the current folder.
  ftp.CurDir("missing");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 12003);
  EXPECT_THAT(errors[0].second, StartsWith("550 "));
  EXPECT_EQ(ftp.CurDir(), "/pub");
}

TEST_F(DrovikTest, FindFileWalksAListingToItsEnd) {
  WriteFileBytes(server.root() / "pub" / "a.txt", "12345");
  WriteFileBytes(server.root() / "pub" / "b.log", "1");
  fs::create_directories(server.root() / "pub" / "sub");
  // The time is set in UTC and compared with the same fields, so the listed date comes through
  // without a time-zone shift.
  SetFileTimeUtc(server.root() / "pub" / "a.txt", 2023, 5, 6, 7, 8, 9);
  Open();

  auto all = Search("pub");
  ASSERT_EQ(all.size(), 3u);
  // Sorted by name because Search keeps the server's order, which the test does not fix.
  std::sort(all.begin(), all.end(),
            [](const FTPFile& x, const FTPFile& y) { return x.FileName < y.FileName; });
  EXPECT_EQ(all[0].FileName, "a.txt");
  EXPECT_EQ(all[0].FileSize, 5);
  EXPECT_EQ(all[0].FileDate, platform::MakeDateTime(2023, 5, 6, 7, 8, 9));
  EXPECT_EQ(all[0].FileType, 0);
  EXPECT_EQ(all[2].FileName, "sub");
  // Directories carry type 16; plain files carry 0.
  EXPECT_EQ(all[2].FileType, 16);

  // Both * and ? wildcards filter names in the listing.
  EXPECT_THAT(Names(Search("pub/*.txt")), ElementsAre("a.txt"));
  EXPECT_THAT(Names(Search("pub/?.log")), ElementsAre("b.log"));
  EXPECT_THAT(Names(Search("pub/a.txt")), ElementsAre("a.txt"));

  // A download while the search is open does not disturb it.
  ftp.FindFile("pub/a.txt");
  EXPECT_EQ(ftp.GetFile("pub/a.txt", (local / "a.txt").string(), false, 0), 1);
  EXPECT_EQ(ReadFileBytes(local / "a.txt"), "12345");
  // The end of a listing is no error, and a further step does nothing.
  ftp.NextFile();
  EXPECT_TRUE(ftp.RemoteFile()->SearchEnd);
  EXPECT_EQ(ftp.RemoteFile()->FileName, "a.txt");
  ftp.NextFile();
  EXPECT_TRUE(ftp.RemoteFile()->SearchEnd);
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, SearchesWithNothingToShowEndWithoutAnError) {
  fs::create_directories(server.root() / "empty");
  Open();
  // An empty folder, a wildcard with no match and a missing file all end the search without an
  // error, with the name left empty.
  for (const char* search : {"empty", "empty/*", "missing.txt", "*.none"}) {
    ftp.FindFile(search);
    EXPECT_TRUE(ftp.RemoteFile()->SearchEnd) << search;
    EXPECT_EQ(ftp.RemoteFile()->FileName, "") << search;
  }
  EXPECT_THAT(errors, IsEmpty());

  // A wildcard inside a missing folder is the one case here that does report an error.
  ftp.FindFile("missing/*");
  EXPECT_TRUE(ftp.RemoteFile()->SearchEnd);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 12003);
}

TEST_F(DrovikTest, ListingCarriesFullSizesAndExactDirectoryType) {
  fs::create_directories(server.root() / "big");
  { std::ofstream(server.root() / "big" / "huge.bin"); }
  // 5 << 30 is 5,368,709,120 bytes, past the 4,294,967,295 an unsigned 32-bit size can hold. The
  // file is sparse, so it takes no disk space.
  fs::resize_file(server.root() / "big" / "huge.bin", 5ULL << 30);  // sparse
  fs::create_directories(server.root() / "big" / "locked");
  fs::permissions(server.root() / "big" / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                                        fs::perms::group_read |
                                                        fs::perms::others_read);
  fs::create_directories(server.root() / "big" / "open");
  Open();
  auto entries = Search("big");
  std::map<std::string, FTPFile> by_name;
  for (const auto& e : entries) by_name[e.FileName] = e;
  ASSERT_EQ(by_name.size(), 3u);
  EXPECT_EQ(by_name["huge.bin"].FileSize, 5.0 * 1024 * 1024 * 1024);
  EXPECT_EQ(by_name["open"].FileType, 16);
  // A read-only folder carries the read-only attribute beside 16.
  EXPECT_EQ(by_name["locked"].FileType, 0);
}

TEST_F(DrovikTest, NamesTravelInTheAnsiCodePage) {
  // The name is in UTF-8 here. The server stores it as ANSI code-page bytes, so the path on disk
  // is built with ToAnsi.
  const std::string name = "売上データ.csv";
  WriteFileBytes(local / "sales.csv", "1,2,3");
  Open();
  EXPECT_EQ(ftp.CreateDir("日報"), 1);
  EXPECT_EQ(ftp.PutFile((local / "sales.csv").string(), "日報/" + name, 0), 1);
  fs::path on_server = server.root() / platform::ToAnsi("日報") / platform::ToAnsi(name);
  EXPECT_EQ(ReadFileBytes(on_server), "1,2,3");
  // The listing converts the name back, so it matches the UTF-8 original.
  EXPECT_THAT(Names(Search("日報")), ElementsAre(name));
  ftp.CurDir("日報");
  EXPECT_EQ(ftp.CurDir(), "/日報");
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, AConnectionDroppedBetweenOperationsIsReplacedAndKeepsTheDirectory) {
  fs::create_directories(server.root() / "pub");
  WriteFileBytes(local / "f.txt", "data");
  Open();
  ftp.CurDir("pub");

  // The server hangs up between two operations: the next one logs in again.
  server.DropConnections();
  // The upload logs in again and returns to /pub first, which is why one.txt lands under pub.
  EXPECT_EQ(ftp.PutFile((local / "f.txt").string(), "one.txt", 0), 1);
  EXPECT_EQ(ReadFileBytes(server.root() / "pub" / "one.txt"), "data");
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(ftp.CurDir(), "/pub");
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, ACommandWhoseReplyIsLostIsReportedNotRepeated) {
  const Errors aborted{{12030, kNoText}};
  fs::create_directories(server.root() / "pub");
  WriteFileBytes(server.root() / "pub" / "one.txt", "1");
  Open();
  ftp.CurDir("pub");

  // The server renames, then the connection breaks before its reply: the
  // rename is done once and the caller learns that the connection broke.
  server.DropAfterCommand("RNTO");
  EXPECT_EQ(ftp.RenameFile("one.txt", "two.txt"), 0);
  EXPECT_EQ(errors, aborted);
  EXPECT_TRUE(fs::exists(server.root() / "pub" / "two.txt"));
  auto commands = server.Commands();
  // Commands carry absolute paths built from the current folder. A single RNFR shows the rename
  // was not retried.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RNFR /pub/one.txt"), 1);

  // The connection dies on the command itself: also reported, and the
  // next operation logs in again.
  errors.clear();
  // This time the connection breaks before the server acts, so the delete does not happen.
  server.DropOnNextCommand();
  EXPECT_EQ(ftp.DeleteFile("two.txt"), 0);
  EXPECT_EQ(errors, aborted);
  EXPECT_TRUE(fs::exists(server.root() / "pub" / "two.txt"));
  errors.clear();
  EXPECT_EQ(ftp.DeleteFile("two.txt"), 1);
  EXPECT_FALSE(fs::exists(server.root() / "pub" / "two.txt"));
  // Three logins in all: the first, the one that broke on the delete, and the one for the delete
  // that succeeded.
  EXPECT_EQ(server.Connections(), 3);
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DrovikTest, PwdRepliesWithoutQuotedPathsKeepNamesInTheLoginFolder) {
  fs::create_directories(server.root() / "home" / "kaiin" / "sub");
  WriteFileBytes(local / "f.txt", "data");
  // The login folder is /home/kaiin, not the server root, so relative names must resolve there.
  server.SetLoginFolder("/home/kaiin");
  const struct {
    const char* style;
    std::string folder_after_change;
  } cases[] = {
      {"quoted", "/home/kaiin/sub"},
      {"unquoted", "/home/kaiin/sub"},
      {"none", "sub"},  // no path known: relative to the login folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    server.SetPwdStyle(c.style);
    // Each style gets a fresh login, since the previous case closed its session.
    Open();
    EXPECT_EQ(ftp.PutFile((local / "f.txt").string(), "top.txt", 0), 1);
    EXPECT_TRUE(fs::exists(server.root() / "home" / "kaiin" / "top.txt"));
    ftp.CurDir("sub");
    EXPECT_EQ(ftp.CurDir(), c.folder_after_change);
    // After the drop, the re-login must get back into sub, whatever the reply style.
    server.DropConnections();
    EXPECT_EQ(ftp.PutFile((local / "f.txt").string(), "in-sub.txt", 0), 1);
    EXPECT_TRUE(fs::exists(server.root() / "home" / "kaiin" / "sub" / "in-sub.txt"));
    EXPECT_THAT(Names(Search("*.txt")), ElementsAre("in-sub.txt"));
    EXPECT_EQ(ftp.GetFile("in-sub.txt", (local / "back.txt").string(), false, 0), 1);
    EXPECT_THAT(errors, IsEmpty());
    ftp.CloseSession();
    fs::remove(server.root() / "home" / "kaiin" / "top.txt");
    fs::remove(server.root() / "home" / "kaiin" / "sub" / "in-sub.txt");
  }
  EXPECT_FALSE(fs::exists(server.root() / "top.txt")) << "nothing went to the server's root";
}

TEST_F(DrovikTest, TheServerReplyIsCutTo255BytesOnACharacterBoundary) {
  Open();
  // 200 two-byte characters make 404 bytes with the prefix, well past the limit.
  server.ReplaceNext550(platform::ToAnsi("550 " + Repeat("店", 200)));
  EXPECT_EQ(ftp.DeleteFile("missing.txt"), 0);
  // "550 " and 125 characters of two bytes: 254 bytes; a 126th would end
  // past the 255th byte.
  EXPECT_EQ(errors, (Errors{{12003, "550 " + Repeat("店", 125)}}));
}

TEST_F(DrovikTest, AHeldRecordOutlivesTheNextSearch) {
  WriteFileBytes(server.root() / "a.txt", "12345");
  WriteFileBytes(server.root() / "b.log", "1");
  Open();
  ftp.FindFile("a.txt");
  // RemoteFile hands out shared ownership of the current record.
  std::shared_ptr<FTPFile> held = ftp.RemoteFile();
  // The new search starts a new record, so held still shows a.txt with SearchEnd false.
  ftp.FindFile("b.log");
  ftp.NextFile();
  EXPECT_EQ(held->FileName, "a.txt");
  EXPECT_EQ(held->FileSize, 5);
  EXPECT_FALSE(held->SearchEnd);
  EXPECT_EQ(ftp.RemoteFile()->FileName, "b.log");
  EXPECT_TRUE(ftp.RemoteFile()->SearchEnd);
  ftp.CloseSession();
  {
    Drovik gone;
    held = gone.RemoteFile();
  }
  // The record outlives the Drovik that made it and keeps its default values.
  EXPECT_EQ(held->FileName, "");
}

TEST_F(DrovikTest, PassiveFlagChoosesTheDataConnection) {
  WriteFileBytes(local / "f.txt", "data");
  // Active first, then passive, one session and one upload each, so each session sends one
  // data-mode command.
  for (bool passive : {false, true}) {
    Configure();
    ftp.PassiveFlag(passive);
    ftp.OpenSession();
    EXPECT_EQ(ftp.PutFile((local / "f.txt").string(), passive ? "p.txt" : "a.txt", 0), 1);
    ftp.CloseSession();
  }
  std::vector<std::string> modes;
  for (const auto& command : server.Commands()) {
    std::string verb = command.substr(0, 4);
    if (verb == "PORT" || verb == "EPRT" || verb == "PASV" || verb == "EPSV") modes.push_back(verb);
  }
  // Exactly two such commands show one per upload. Their order ties the first to active mode and
  // the second to passive.
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_THAT(modes[0], AnyOf("PORT", "EPRT"));
  EXPECT_THAT(modes[1], AnyOf("PASV", "EPSV"));
  EXPECT_EQ(ReadFileBytes(server.root() / "a.txt"), "data");
  EXPECT_THAT(errors, IsEmpty());
}

}  // namespace
}  // namespace varnel
