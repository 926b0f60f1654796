// Progress on the operator's terminal: the bytes of each file archived and
// sent, while they move and at the end; never on standard error that is no
// terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>

#include "varnel/byte_text.h"
#include "varnel_fixture.h"

namespace varnel::testing {
namespace {

TEST(ByteText, ExactAtTheEdgesOfEachUnit) {
  constexpr std::int64_t kKi = 1024, kMi = kKi * 1024, kGi = kMi * 1024, kEi = kGi * kGi;
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {-1, "?"},
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1075, "1.0 KiB"},  // 1.0498: rounds down
      {1076, "1.1 KiB"},  // 1.0508: rounds up
      {1536, "1.5 KiB"},
      {3000, "2.9 KiB"},
      {10188, "9.9 KiB"},  // 9.9492
      {10189, "10 KiB"},   // 9.9502 would show as 10.0
      {10 * kKi + 511, "10 KiB"},
      {10 * kKi + 512, "11 KiB"},  // half rounds up
      {1023 * kKi, "1023 KiB"},
      {1023 * kKi + 511, "1023 KiB"},
      {1023 * kKi + 512, "1.0 MiB"},  // would be 1024 KiB
      {kMi - 1, "1.0 MiB"},
      {kMi, "1.0 MiB"},
      {5 * kGi, "5.0 GiB"},
      {kGi * 1024 - 1, "1.0 TiB"},
      {123 * kGi * 1024, "123 TiB"},
      {kEi, "1.0 EiB"},
      {std::numeric_limits<std::int64_t>::max(), "8.0 EiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::ByteText(c.bytes), c.text) << c.bytes;
  }
}

using ProgressViewTest = VarnelTest;

TEST_F(ProgressViewTest, UploadShowsEachFileArchivedAndSent) {
  Put("c:\\front\\data\\borkel.dat", std::string(3000, 'x'));
  auto terminal = OnTerminal({"data-send", "--lzh"});
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  const std::string& shown = terminal->output();
  EXPECT_NE(shown.find("archived borkel.dat: 2.9 KiB"), std::string::npos) << shown;
  EXPECT_NE(shown.find("sent Bak/0000100001.lzh: "), std::string::npos) << shown;

  CommandRun quiet = Varnel({"data-send", "--lzh"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// A transfer that takes its time shows its bytes and rate while they move
// (the server moves about 100 KiB a second), then the whole with the time.
TEST_F(ProgressViewTest, SlowUploadShowsItsBytesWhileTheyMove) {
  ftp_.LimitRate(100 * 1024);
  Put("c:\\front\\data\\borkel.dat", std::string(300 * 1024, 'x'));
  auto terminal = OnTerminal({"data-send"});
  EXPECT_EQ(terminal->Finish(), 0) << terminal->output();
  const std::string& shown = terminal->output();
  EXPECT_TRUE(std::regex_search(
      shown, std::regex(R"(sending Bak/0000100001\.dat: [0-9.]+ KiB of 300 KiB \([0-9]+%\), )"
                        R"([0-9.]+ KiB/s \.\.\.)")))
      << shown;
  EXPECT_TRUE(std::regex_search(
      shown, std::regex(R"(sent Bak/0000100001\.dat: 300 KiB in [0-9.]+ s \([0-9.]+ KiB/s\))")))
      << shown;
}

}  // namespace
}  // namespace varnel::testing
