// varnel release: what Kelvar's run button does, for support over a remote
// shell.
#include "common/state/state.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "release/release_treat.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

class Release final : public Verb {
 public:
  const char* Summary() const override { return "Release today's float registration"; }
  const char* Description() const override {
    return "Release today's float registration of the change dispenser, as Kelvar's run\n"
           "button does: deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on\n"
           "the in-store server (or the local database of a shop without one). Asks first\n"
           "on a terminal; without a terminal it runs only with --yes.";
  }

  Exit Run(Session& s) override {
    const CommonState& st = State();
    const std::string target = st.SvDb.empty() ? "local database" : st.SvDb;
    const std::string today = platform::FormatShortDate(platform::Now());
    s.Value("shop", st.KaiinNo);
    s.Value("target", target);
    s.Value("date", today);
    if (!s.Confirm("Release the float registration of " + today + " for shop " + st.KaiinNo + " " +
                   st.KaiinName + " on " + target + "?")) {
      return Exit::kFailure;
    }
    return CollectMain().ToInt16() == 0 ? Exit::kSuccess : Exit::kFailure;
  }
};

}  // namespace

std::unique_ptr<Verb> MakeRelease() { return std::make_unique<Release>(); }

}  // namespace varnel::cli
