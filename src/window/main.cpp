// Kelvar: the float release tool. Its one window is its only entry point;
// --help and --version only describe the program (its manual page is made
// from them) and need no display.
#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/log/log.h"
#include "platform/files/paths.h"
#include "window/frm_main.h"

namespace {

constexpr char kHelp[] =
    "Usage: Kelvar\n"
    "Release today's float of the automatic change dispenser.\n"
    "\n"
    "Kelvar shows the window \"自動釣銭機元金解除\" with two buttons. \"実行\" deletes today's "
    "rows\n"
    "of the float tables (元金管理テーブル, 自動釣銭機テーブル) on the shop's in-store server,\n"
    "or in the local database when the shop has none, and ends the program; \"終了\" ends it\n"
    "without a change. Failures are written to err.log in the program folder; nothing is\n"
    "shown on screen. While Kelvar runs, a second one says \"既に起動中です。\" and ends.\n"
    "\n"
    "Options (the window takes none):\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

// Answers --help and --version; nothing for any other command line.
std::optional<int> Describe(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (option == "--version") {
    // The version its log lines carry.
    const std::string version = varnel::ExeVerGet(varnel::platform::ExecutablePath()).ToText();
    if (version.empty()) return 1;
    std::printf("Kelvar %s\n", version.c_str());
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = Describe(argc, argv)) return *status;
  QApplication app(argc, argv);
  frmMain form;
  if (!form.Form_Load()) return 0;
  form.ShowCentred();
  return app.exec();
}
