/*
 * Tests WakeInitSet and ErrStsSet. Each writes its flag as 0 or 1 under [Wake], into the settings
 * file and the error settings file named in the common state, and writes nothing while those names
 * are unset.
 */
#include "common/state/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/state/state.h"
#include "support/program_folder.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// Runs each test in a program folder of its own, with a fresh common state.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
  testing::ProgramFolder folder_;
};

TEST_F(SettingsTest, FlagSettersWriteZeroOrOne) {
  // The names are set the way Init sets them, with a backslash; the files still land in folder_,
  // as the reads below show.
  State().IniFile = folder_.str() + "\\BrontalPro.ini";
  State().ErrIniFile = folder_.str() + "\\BrontalPro_err.ini";
  const struct {
    std::int16_t flag;
    const char* text;
  } cases[] = {{-1, "1"}, {0, "0"}, {1, "1"}, {7, "1"}};
  for (const auto& c : cases) {
    std::int16_t flag = c.flag;
    WakeInitSet(flag);
    ErrStsSet(flag);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(ReadFileBytes(folder_ / "BrontalPro.ini"),
              std::string("[Wake]\r\nWakeInit=") + c.text + "\r\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "BrontalPro_err.ini"),
              std::string("[Wake]\r\nErrSts=") + c.text + "\r\n");
  }
}

TEST_F(SettingsTest, FlagSettersBeforeInitChangeNothing) {
  std::int16_t flag = -1;
  WakeInitSet(flag);
  ErrStsSet(flag);
  // With IniFile and ErrIniFile empty, the program folder gets no file at all.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

}  // namespace
}  // namespace varnel
