// varnel nendo: the fiscal year of the store's processing date.
#include "common/db/nendo_get.h"
#include "varnel/session.h"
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
    const std::size_t mark = s.Mark();
    std::string nendo;
    if (NendoGet(nendo) == -1) {
      s.Value("nendo", nendo);
      return Exit::kSuccess;
    }
    if (s.LoggedSince(mark).empty()) {
      s.Note(
          "管理テーブル holds no complete fiscal year range (年度, 処理日, 年度開始日, "
          "年度終了日)");
    }
    return Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeNendo() { return std::make_unique<Nendo>(); }

}  // namespace varnel::cli
