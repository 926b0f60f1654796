// varnel errlog-send: the shop PC's logs in one archive on the server, also
// when several runs start at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/lzh_readers.h"
#include "varnel/varnel_fixture.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kShipped[] = "logs/0000100001_log.lzh";

class ErrLogSendVerbTest : public VarnelTest {
 protected:
  void SetUp() override {
    VarnelTest::SetUp();
    Put("c:\\front\\Brontal\\BrontalPro.ini", "[Init]\r\nCycle=20\r\n");
  }
};

TEST_F(ErrLogSendVerbTest, ShipsTheLogsAndLeavesNoArchiveBehind) {
  Put("c:\\front\\Brontal\\Err.log", "error line\r\n");
  CommandRun run = Varnel({"errlog-send"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("archived: c:\\front\\Brontal\\BrontalPro.ini (18 B)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("archived: c:\\front\\Brontal\\CErr.log (12 B)\n"), std::string::npos);
  EXPECT_NE(run.out.find("sent: logs/0000100001_log.lzh ("), std::string::npos);
  ExpectReadersSee(Remote(kShipped),
                   {{"BrontalPro.ini", "[Init]\r\nCycle=20\r\n"}, {"CErr.log", "error line\r\n"}});
  EXPECT_FALSE(fs::exists(Local("c:\\temp\\0000100001_log.lzh")));
  EXPECT_TRUE(Logged().empty());
}

// Runs at once on one program folder wait for each other: each ships, none
// reports a failure that another caused, the logs and the archive stay whole.
TEST_F(ErrLogSendVerbTest, RunsAtOnceEachShipAndNoneFails) {
  // Logs large enough that the runs overlap.
  std::string log;
  for (int i = 0; log.size() < (3 << 20); ++i) log += "line " + std::to_string(i * 7919) + "\r\n";
  Put("c:\\front\\Brontal\\Err.log", log);
  Put("c:\\front\\borkel2\\Err.log", log);
  Put("c:\\front\\data\\borkel.dat", log);

  const std::vector<std::vector<std::string>> commands = {
      {"errlog-send"}, {"errlog-send"}, {"errlog-send"}, {"data-send", "--lzh"}};
  std::vector<pid_t> started;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    started.push_back(Start(commands[i], "run" + std::to_string(i)));
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i][0] + " #" + std::to_string(i));
    CommandRun run = Finish(started[i], "run" + std::to_string(i));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  EXPECT_TRUE(Logged().empty());
  ExpectReadersSee(
      Remote(kShipped),
      {{"BrontalPro.ini", "[Init]\r\nCycle=20\r\n"}, {"CErr.log", log}, {"Err.log", log}});
  ExpectReadersSee(Remote("Bak/0000100001.lzh"), {{"borkel.dat", log}});
  EXPECT_FALSE(fs::exists(Local("c:\\temp\\0000100001_log.lzh")));
}

}  // namespace
}  // namespace varnel::testing
