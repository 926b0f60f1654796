// The dialing component: creation fails with error 429 when NetworkManager's
// client is missing; its members drive nmcli. NetworkManager cannot dial a
// line here, so a stand-in nmcli on PATH answers as the real one would.
#include "platform/network/ras_dial.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/runtime/error.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace varnel::platform {
namespace {

using varnel::testing::ReadFileBytes;
using varnel::testing::TempDir;
using varnel::testing::WriteFileBytes;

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
    Error e = varnel::testing::ErrorOf([] { CreateRasDial(); });
    EXPECT_EQ(e.Number(), 429);
    EXPECT_EQ(e.Description(), "ActiveX コンポーネントはオブジェクトを作成できません。");
    SetRasDialFactory(nullptr);
  }
}

TEST(RasDialTest, MembersDriveNmcli) {
  TempDir bin;
  const std::string calls = (bin / "calls").string();
  const std::string state = (bin / "state").string();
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
  PathScope path(bin.str() + ":/usr/bin:/bin");

  auto dial = CreateRasDial();
  ASSERT_TRUE(dial);
  EXPECT_NE(dial->Status(), 0) << "nothing dialed yet";
  EXPECT_EQ(dial->ConnectionName(), "");

  EXPECT_EQ(dial->Dial("Shop Line", "", "", 1), 0);
  for (int i = 0; i < 200 && ReadFileBytes(calls).find("connection up") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(ReadFileBytes(calls).find("connection up id Shop Line\n"), std::string::npos);
  EXPECT_NE(dial->Status(), 0);

  WriteFileBytes(bin / "state", "activated\n");
  EXPECT_EQ(dial->Status(), 0);
  EXPECT_EQ(dial->ConnectionName(), "Shop Line");
}

}  // namespace
}  // namespace varnel::platform
