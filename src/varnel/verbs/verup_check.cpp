// varnel verup-check: one program's update flag for this store and PC.
#include <CLI/CLI.hpp>
#include <map>

#include "common/state/state.h"
#include "common/verup/ver_up_kanri_check.h"
#include "platform/text/translation.h"
#include "varnel/arguments.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// Program names by KIND. The keys match KIND's OneOf check, so kPrograms.at in Run always finds
// the kind.
const std::map<std::string, std::string> kPrograms = {
    {"1", "Galdrin"}, {"2", "Hestorn"}, {"3", "Brontal"}, {"4", "BorkelCTI"}};

// VerUpCheck reads one program's update flag through VerUpKanriCheck and prints the kind, the
// program and the flag.
class VerUpCheck final : public Verb {
 public:
  const char* Summary() const override { return Tr("Print a program's update flag for this PC"); }
  const char* Description() const override {
    return Tr(
        "Read one program's update flag for this store and PC from the central\n"
        "version-management table (VerUpKanriCheck). KIND: 1 Galdrin, 2 Hestorn,\n"
        "3 Brontal, 4 BorkelCTI. Flag 1: the program is to be updated; 0: no row or\n"
        "no flag.");
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("KIND", kind_, Tr("1 Galdrin, 2 Hestorn, 3 Brontal, 4 BorkelCTI"))
        ->required()
        ->check(OneOf({"1", "2", "3", "4"}));
  }

  // Kind and program are printed before the flag is read, so they appear even when the check
  // fails.
  Exit Run(Session& s) override {
    const std::string flag = VerUpKanriCheck(kind_);
    s.Value("kind", WholeNumberOrNull(kind_));
    s.Value("program", kPrograms.at(kind_));
    // An empty flag is the check's failure; its lines say why.
    if (flag.empty()) {
      return s.Fail({Tr("the update flag cannot be read"),
                     Format(Tr("central server %s, catalog %s"), State().SqlAddress.c_str(),
                            "バージョンアップ管理"),
                     Tr("see the err.log lines below"), ""});
    }
    // The flag is printed as a number through WholeNumberOrNull.
    s.Value("flag", WholeNumberOrNull(flag));
    return Exit::kSuccess;
  }

 private:
  std::string kind_;
};

}  // namespace

std::unique_ptr<Verb> MakeVerUpCheck() { return std::make_unique<VerUpCheck>(); }

}  // namespace varnel::cli
