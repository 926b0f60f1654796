// varnel nendo: the fiscal year of the store's processing date.
#include "common/db/nendo_get.h"
#include "platform/db/recordset.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/startup_problem.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

class Nendo final : public Verb {
 public:
  const char* Summary() const override { return "Print the fiscal year of the processing date"; }
  const char* Description() const override {
    return "Print the fiscal year (年度) to which the store's processing date belongs, from the\n"
           "management record of the local database (NendoGet).";
  }

  Exit Run(Session& s) override {
    // Without the local database the lookup would only fail again.
    if (const auto& problem = s.start_up_problem();
        problem && problem->where.rfind("local database", 0) == 0) {
      return s.Fail(*problem);
    }
    const std::size_t mark = s.Mark();
    std::string nendo;
    platform::db::ForgetMissingField();
    if (NendoGet(nendo) == -1) {
      s.Value("nendo", WholeNumberOrNull(nendo), {nendo});
      return Exit::kSuccess;
    }
    if (const std::string& column = platform::db::LastMissingField(); !column.empty()) {
      return s.Fail({"no fiscal year", "管理テーブル of the local database " + LocalDatabasePath(),
                     "column " + column + " missing",
                     "the local database is of another version: give its 管理テーブル the "
                     "column " +
                         column});
    }
    if (!s.LoggedSince(mark).empty()) return Exit::kFailure;
    return s.Fail({"no fiscal year", "管理テーブル of the local database",
                   "no complete fiscal year range (年度, 処理日, 年度開始日, 年度終了日)",
                   "fill in those columns"});
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNendo() { return std::make_unique<Nendo>(); }

}  // namespace varnel::cli
