// The wait window of a long start-up, built in-process on a virtual display,
// with the real start-up against an in-store server that accepts and never
// answers.
#include "window/startup_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <optional>

#include "common/startup/init.h"
#include "common/state/state.h"
#include "platform/files/paths.h"
#include "qt_app.h"
#include "support/err_log.h"
#include "support/executable_name.h"
#include "support/loopback_ports.h"
#include "support/odbc_fixture.h"
#include "support/store_fixture.h"

namespace varnel::testing {
namespace {

class StartupWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ResetState();
    RemoveErrLog(platform::ProgramFolder());
  }
  void TearDown() override { ResetState(); }

  ExecutableName exe_name_{"Kelvar"};
};

TEST_F(StartupWaitTest, QuickStartUpShowsNothing) {
  StartupWait wait;
  bool ran = false;
  wait.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(wait.isVisible());
}

TEST_F(StartupWaitTest, SilentInStoreServerShowsTheAttemptAfterASecond) {
  auto listener = std::make_unique<SilentListener>();
  OdbcIni odbc;
  odbc.AddFreeTdsSource("SILENTSV", "127.0.0.1", listener->port());
  const auto file = LocalDatabaseFile();
  CreateLocalDatabase(file, "12345");
  SetStoreVariable(file, "0000012345", "00004", "'SILENTSV'");

  StartupWait wait;
  QElapsedTimer clock;
  std::optional<qint64> shown_at;
  QString text;
  std::vector<std::string> on_display;
  // Looks at the window while the start-up waits for the server; once seen,
  // the server goes, and the attempts left fail at once.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (shown_at || !wait.isVisible()) return;
    shown_at = clock.elapsed();
    text = wait.Message->text();
    on_display = AppDisplay().VisibleWindows("^自動釣銭機元金解除$");
    listener.reset();
  });
  look.start(50);
  clock.start();
  std::int16_t result = 0;
  wait.Run([&] { result = Init(); });
  look.stop();

  ASSERT_TRUE(shown_at);
  EXPECT_GE(*shown_at, 1000) << "not before a second";
  EXPECT_EQ(text, QStringLiteral("店舗サーバに接続しています (1/11)"));
  EXPECT_EQ(wait.windowTitle(), QStringLiteral("自動釣銭機元金解除"));
  EXPECT_EQ(on_display, std::vector<std::string>{std::to_string(wait.winId())});
  EXPECT_TRUE(wait.isVisible()) << "it stays until the main window shows";
  EXPECT_EQ(wait.Message->text(), QStringLiteral("店舗サーバに接続しています (11/11)"));

  // The start-up did and logged what it always does.
  EXPECT_EQ(result, -1);
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ " + std::to_string(i) + " 回");
  }
  expected.push_back("Kelvar(MsdeConnect):DB接続ﾄﾗｲ失敗");
  EXPECT_EQ(ErrLogMessages(platform::ProgramFolder()), expected);
  EXPECT_EQ(State().SvDb, "SILENTSV");
}

}  // namespace
}  // namespace varnel::testing
