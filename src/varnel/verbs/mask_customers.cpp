// varnel mask-customers: the masking of the customer master.
#include "common/state/state.h"
#include "common/store/kokyaku_edit.h"
#include "platform/runtime/interruption.h"
#include "platform/text/variant.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

class MaskCustomers final : public Verb {
 public:
  const char* Summary() const override { return "Mask the personal data of every customer"; }
  const char* Description() const override {
    return "Overwrite the addresses, telephone numbers, work place and e-mail addresses of\n"
           "every customer in 顧客マスタ of the local database with fixed masks and clear the\n"
           "birth dates (KokyakuEdit). This cannot be undone. Asks first on a terminal;\n"
           "without a terminal it runs only with --yes.";
  }

  Exit Run(Session& s) override {
    const CommonState& st = State();
    // A start-up that failed late may not have read the shop.
    std::string shop;
    if (!st.KaiinNo.empty()) shop = " of shop " + st.KaiinNo + " " + st.KaiinName;
    if (!s.Confirm("Mask the personal data of every customer" + shop +
                   "? This cannot be undone.")) {
      return Exit::kRefused;
    }
    const std::size_t mark = s.Mark();
    const int result = KokyakuEdit(platform::Variant(0));
    s.Value("rows", s.rows_done());
    if (platform::Interrupted()) {
      // The pass stops between its transactions: what it committed stays.
      if (s.rows_total() == 0) return s.Interrupted("nothing was masked", "run it again");
      return s.Interrupted("masked " + std::to_string(s.rows_done()) + " of " +
                               std::to_string(s.rows_total()) + " customers",
                           "the rest is masked by the next run");
    }
    // A database that could not be opened is logged, yet the pass answers
    // true: only the log tells.
    return result == -1 && s.LoggedSince(mark).empty() ? Exit::kSuccess : Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeMaskCustomers() { return std::make_unique<MaskCustomers>(); }

}  // namespace varnel::cli
