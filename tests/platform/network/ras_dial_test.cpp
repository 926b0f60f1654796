// The dialing component: creation fails with error 429 when NetworkManager's
// client is missing; its members drive nmcli. NetworkManager cannot dial a
// line here, so a stand-in nmcli on PATH answers as the real one would.
#include "platform/network/ras_dial.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/runtime/error.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

using varnel::testing::ReadFileBytes;
using varnel::testing::TempDir;
using varnel::testing::WriteFileBytes;

// Replaces PATH for its lifetime and writes the saved value back on destruction, so the nmcli that
// CreateRasDial finds is the one the test chose.
class PathScope {
 public:
  explicit PathScope(const std::string& path) : old_(std::getenv("PATH")) {
    setenv("PATH", path.c_str(), 1);
  }
  ~PathScope() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(RasDialTest, CreationFailsWith429WhenTheComponentIsMissing) {
  TempDir empty;
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no nmcli on PATH", [] {}},
      {"factory that cannot make it", [] { SetRasDialFactory([] { return nullptr; }); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathScope path(empty.str());
    c.arrange();
    // The error raised by CreateRasDial is captured as an Error value.
    Error e = varnel::testing::ErrorOf([] { CreateRasDial(); });
    EXPECT_EQ(e.Number(), 429);
    EXPECT_EQ(e.Description(), "ActiveX コンポーネントはオブジェクトを作成できません。");
    // Clears the factory after each case so it does not reach the next case or test.
    SetRasDialFactory(nullptr);
  }
}

TEST(RasDialTest, MembersDriveNmcli) {
  TempDir bin;
  const std::string calls = (bin / "calls").string();
  const std::string state = (bin / "state").string();
  // The script logs each argument list to calls, succeeds on connection up, lists the gsm
  // connection as active only once state reads activated, prints state for the GENERAL.STATE query
  // and exits 10 on anything else.
  WriteFileBytes(bin / "nmcli",
                 "#!/bin/sh\n"
                 "echo \"$*\" >> '" +
                     calls +
                     "'\n"
                     "case \"$*\" in\n"
                     "  'connection up id '*) exit 0 ;;\n"
                     "  *'NAME,TYPE connection show --active') printf 'Wired:802-3-ethernet\\n' ;\n"
                     "    [ \"$(cat '" +
                     state +
                     "')\" = activated ] && printf 'Shop Line:gsm\\n' ;;\n"
                     "  *'GENERAL.STATE connection show id Shop Line') cat '" +
                     state +
                     "' ;;\n"
                     "  *) exit 10 ;;\n"
                     "esac\n");
  chmod((bin / "nmcli").c_str(), 0755);
  WriteFileBytes(bin / "state", "activating\n");
  // The script's directory comes first; /usr/bin and /bin stay on PATH so the script's cat can
  // still be found.
  PathScope path(bin.str() + ":/usr/bin:/bin");

  auto dial = CreateRasDial();
  ASSERT_TRUE(dial);
  EXPECT_NE(dial->Status(), 0) << "nothing dialed yet";
  EXPECT_EQ(dial->ConnectionName(), "");

  EXPECT_EQ(dial->Dial("Shop Line", "", "", 1), 0);
  // Dial returns 0 before connection up has been logged, so the calls file is polled up to 200
  // times 10 ms, about two seconds.
  for (int i = 0; i < 200 && ReadFileBytes(calls).find("connection up") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(ReadFileBytes(calls).find("connection up id Shop Line\n"), std::string::npos);
  // Status stays nonzero while state reads activating.
  EXPECT_NE(dial->Status(), 0);

  // With state at activated, the active list shows Shop Line, so Status turns to 0 and
  // ConnectionName names it.
  WriteFileBytes(bin / "state", "activated\n");
  EXPECT_EQ(dial->Status(), 0);
  EXPECT_EQ(dial->ConnectionName(), "Shop Line");
}

// `nmcli connection up` runs on after the dial. Whether the next dial comes
// first or the component is gone first, the dialer is collected once it ends:
// no zombie stays behind.
TEST(RasDialTest, TheDialerIsCollectedWhenItEnds) {
  TempDir bin;
  const std::string pids = (bin / "pids").string();
  const std::string release = (bin / "release").string();
  // Each nmcli run appends its pid to pids and waits until the release file exists, so both dials
  // leave running dialers.
  WriteFileBytes(bin / "nmcli",
                 "#!/bin/sh\n"
                 "echo $$ >> '" +
                     pids +
                     "'\n"
                     "while [ ! -e '" +
                     release + "' ]; do sleep 0.05; done\n");
  chmod((bin / "nmcli").c_str(), 0755);
  PathScope path(bin.str() + ":/usr/bin:/bin");
  auto dialers = [&] {
    std::vector<std::string> started;
    std::istringstream lines(ReadFileBytes(pids));
    for (std::string line; std::getline(lines, line);) started.push_back(line);
    return started;
  };
  auto wait_for = [](const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  };

  auto dial = CreateRasDial();
  ASSERT_EQ(dial->Dial("Shop Line", "", "", 1), 0);
  ASSERT_TRUE(wait_for([&] { return dialers().size() == 1; }));
  ASSERT_EQ(dial->Dial("Shop Line", "", "", 1), 0);
  ASSERT_TRUE(wait_for([&] { return dialers().size() == 2; }));
  // The component is destroyed while both dialers still wait, and only afterwards are they
  // released.
  dial.reset();
  WriteFileBytes(release, "");

  // A collected process leaves no /proc entry, while one that ended without being waited for stays
  // as a zombie, whose stat is printed on failure.
  for (const std::string& pid : dialers()) {
    SCOPED_TRACE(pid);
    const std::string proc = "/proc/" + pid;
    EXPECT_TRUE(wait_for([&] { return !std::filesystem::exists(proc); }))
        << "still there: " << ReadFileBytes(proc + "/stat");
  }
}

}  // namespace
}  // namespace varnel::platform
