// varnel nendo: the fiscal year of the store's processing date.
#include "common/db/nendo_get.h"
#include "platform/db/recordset.h"
#include "platform/text/translation.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/startup_problem.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class Nendo final : public Verb {
 public:
  const char* Summary() const override {
    return Tr("Print the fiscal year of the processing date");
  }
  const char* Description() const override {
    return Tr(
        "Print the fiscal year (年度) to which the store's processing date belongs, from the\n"
        "management record of the local database (NendoGet).");
  }

  Exit Run(Session& s) override {
    // Without the local database the lookup would only fail again.
    // (The place as the start-up's problem words it, in the run's language.)
    const std::string local_database = Format(Tr("local database %s"), "");
    // rfind at position 0 tests for that prefix. Only a start-up problem about the local database
    // stops the lookup.
    if (const auto& problem = s.start_up_problem();
        problem && problem->where.rfind(local_database, 0) == 0) {
      return s.Fail(*problem);
    }
    const std::size_t mark = s.Mark();
    std::string nendo;
    // Clearing the record first means a missing field reported afterwards comes from this lookup
    // alone.
    platform::db::ForgetMissingField();
    // -1 is the answer NendoGet gives when it found the year.
    if (NendoGet(nendo) == -1) {
      s.Value("nendo", WholeNumberOrNull(nendo), {nendo});
      return Exit::kSuccess;
    }
    // A missing column is named in preference to the logged lines.
    if (const std::string& column = platform::db::LastMissingField(); !column.empty()) {
      return s.Fail(
          {Tr("no fiscal year"),
           Format(Tr("管理テーブル of the local database %s"), LocalDatabasePath().c_str()),
           Format(Tr("column %s missing"), column.c_str()),
           Format(
               Tr("the local database is of another version: give its 管理テーブル the column %s"),
               column.c_str())});
    }
    // Errors already logged since the mark fail the run with those lines as the explanation.
    if (!s.LoggedSince(mark).empty()) return Exit::kFailure;
    // Reached when NendoGet failed silently, with no missing column and nothing logged.
    return s.Fail({Tr("no fiscal year"), Tr("管理テーブル of the local database"),
                   Tr("no complete fiscal year range (年度, 処理日, 年度開始日, 年度終了日)"),
                   Tr("fill in those columns")});
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNendo() { return std::make_unique<Nendo>(); }

}  // namespace varnel::cli
