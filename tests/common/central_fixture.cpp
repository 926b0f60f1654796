/*
 * Gives each test a fresh central test server and a clean program folder, and clears the shared
 * state afterwards. SetUp resets the state, clears the message pump, deletes err.log and
 * BrontalPro.ini, points State().IniFile at that ini path, then starts a TdsServer under dir_ and
 * keeps its address in central_. Tests call OpenLocal to open CnMdb on the local SQLite file, and
 * read err.log back through LogLines or LogLinesWith.
 */
#include "central_fixture.h"

#include <filesystem>

#include "common/state/state.h"
#include "config/credentials.h"
#include "platform/files/paths.h"
#include "platform/text/clock.h"
#include "platform/windows/message_pump.h"
#include "support/err_log.h"

namespace varnel::testing {
namespace {

std::filesystem::path ErrLog() {
  return std::filesystem::path(platform::ProgramFolder()) / "err.log";
}

}  // namespace

void CentralTest::SetUp() {
  ResetState();
  platform::SetMessagePump(nullptr);
  std::filesystem::remove(ErrLog());
  std::filesystem::remove(std::filesystem::path(platform::ProgramFolder()) / "BrontalPro.ini");
  State().IniFile = platform::ProgramFolder() + "/BrontalPro.ini";
  server_ = std::make_unique<TdsServer>(dir_ / "central", TdsServerOptions{"", "", false});
  central_ = server_->address();
}

// Removes any credentials file a test wrote and clears the message pump, so a hook set in one test
// never runs in the next.
void CentralTest::TearDown() {
  ResetState();
  std::filesystem::remove(CredentialsFile());
  platform::SetMessagePump(nullptr);
}

std::filesystem::path CentralTest::Catalog(const std::string& name) const {
  return server_->Catalog(name);
}

// Builds the Jet connection string the program uses; in these tests the file behind it is an
// SQLite file.
std::string CentralTest::LocalConnectionString(const std::filesystem::path& file) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() + ";";
}

void CentralTest::OpenLocal() {
  SqliteExec(LocalDatabase(), "select 1");
  State().CnMdb.Open(LocalConnectionString(LocalDatabase()));
}

std::vector<std::string> CentralTest::LogLines() { return ErrLogLines(platform::ProgramFolder()); }

std::vector<std::string> CentralTest::LogLinesWith(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : LogLines()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace varnel::testing
