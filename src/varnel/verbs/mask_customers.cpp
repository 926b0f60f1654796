// varnel mask-customers: the masking of the customer master.
#include "common/state/state.h"
#include "common/store/kokyaku_edit.h"
#include "platform/runtime/interruption.h"
#include "platform/text/translation.h"
#include "platform/text/variant.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;
using platform::TrN;

class MaskCustomers final : public Verb {
 public:
  const char* Summary() const override { return Tr("Mask the personal data of every customer"); }
  const char* Description() const override {
    return Tr(
        "Overwrite the addresses, telephone numbers, work place and e-mail addresses of\n"
        "every customer in 顧客マスタ of the local database with fixed masks and clear the\n"
        "birth dates (KokyakuEdit). This cannot be undone. Asks first on a terminal;\n"
        "without a terminal it runs only with --yes.");
  }

  Exit Run(Session& s) override {
    const CommonState& st = State();
    // A start-up that failed late may not have read the shop.
    const std::string question =
        st.KaiinNo.empty()
            ? std::string(Tr("Mask the personal data of every customer? This cannot be undone."))
            : Format(Tr("Mask the personal data of every customer of shop %s %s? This cannot be "
                        "undone."),
                     st.KaiinNo.c_str(), st.KaiinName.c_str());
    if (!s.Confirm(question)) {
      return Exit::kRefused;
    }
    const std::size_t mark = s.Mark();
    const int result = KokyakuEdit(platform::Variant(0));
    s.Value("rows", s.rows_done());
    if (platform::Interrupted()) {
      // The pass stops between its transactions: what it committed stays.
      if (s.rows_total() == 0) return s.Interrupted(Tr("nothing was masked"), Tr("run it again"));
      const auto total = static_cast<unsigned long>(s.rows_total());
      return s.Interrupted(
          Format(TrN("masked %lld of %lu customer", "masked %lld of %lu customers", total),
                 static_cast<long long>(s.rows_done()), total),
          Tr("the rest is masked by the next run"));
    }
    // A database that could not be opened is logged, yet the pass answers
    // true: only the log tells.
    return result == -1 && s.LoggedSince(mark).empty() ? Exit::kSuccess : Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeMaskCustomers() { return std::make_unique<MaskCustomers>(); }

}  // namespace varnel::cli
