// varnel verup: the version update of the family's programs.
#include <CLI/CLI.hpp>

#include "common/log/log.h"
#include "common/verup/ver_up_treat.h"
#include "ftp/drovik.h"
#include "platform/files/paths.h"
#include "platform/text/translation.h"
#include "varnel/arguments.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// The update logs its successes through the error log too.
constexpr char kSuccess[] = ") - VerUpTreat:VerUp成功(";

class VerUp final : public Verb {
 public:
  const char* Summary() const override { return Tr("Update the family's programs"); }
  const char* Description() const override {
    return Tr(
        "Log in centrally, then update the programs in the program folder that the\n"
        "central version-management table flags for this store and PC (VerUpTreat), and\n"
        "record their versions there. INIT leaves Galdrin alone, MAIN leaves Hestorn alone,\n"
        "as the programs that run the update at their start do.");
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("CALLER", caller_, Tr("INIT or MAIN: the caller kind of the update"))
        ->required()
        ->check(OneOf({"INIT", "MAIN"}));
  }

  Exit Run(Session& s) override {
    // The login gives the FTP settings the update falls back on; a row of its
    // own can do without them, so the update runs either way.
    if (!s.logged_in()) s.Note(Tr("going on with the FTP settings of the version-management row"));
    Drovik ftp;
    const std::size_t mark = s.Mark();
    VerUpTreat(ftp, caller_);

    bool failed = false;
    Json updated = Json::array();
    std::vector<std::string> updated_text;
    for (const std::string& line : s.LoggedSince(mark)) {
      const std::size_t at = line.find(kSuccess);
      if (at == std::string::npos) {
        failed = true;
        continue;
      }
      std::string program = line.substr(at + sizeof kSuccess - 1);
      if (!program.empty() && program.back() == ')') program.pop_back();
      updated.push_back(program);
      updated_text.push_back(program);
    }
    if (updated_text.empty()) updated_text.push_back(Tr("none"));
    s.Value("updated", updated, updated_text);

    Json versions = Json::object();
    std::vector<std::string> version_text;
    for (const char* program : {"Galdrin.exe", "Hestorn.exe", "Brontal.exe", "BorkelCTI.exe"}) {
      const std::string version = ExeVerGet(platform::ProgramFolder() + "/" + program).ToText();
      if (version.empty()) continue;
      versions[program] = version;
      version_text.push_back(std::string(program) + " " + version);
    }
    s.Value("versions", versions,
            version_text.empty() ? std::vector<std::string>{Tr("none")} : version_text);
    return failed ? Exit::kFailure : Exit::kSuccess;
  }

 private:
  std::string caller_;
};

}  // namespace

std::unique_ptr<Verb> MakeVerUp() { return std::make_unique<VerUp>(); }

}  // namespace varnel::cli
