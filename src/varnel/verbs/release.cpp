// varnel release: what Kelvar's run button does, for support over a remote
// shell.
#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "release/release_treat.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

std::string RowsText(long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// "Entry 7: 元金管理テーブル 1 row, 自動釣銭機テーブル 3 rows deleted".
std::string EntryText(const ReleaseReport& report) {
  std::string text = "Entry " + std::to_string(report.entry) + ":";
  for (std::size_t i = 0; i < report.tables.size(); ++i) {
    text += (i == 0 ? " " : ", ") + report.tables[i].table + " " + RowsText(report.tables[i].rows);
  }
  return text + (report.tables.empty() ? " nothing deleted" : " deleted");
}

class Release final : public Verb {
 public:
  const char* Summary() const override { return "Release today's float registration"; }
  const char* Description() const override {
    return "Release today's float registration of the change dispenser, as Kelvar's run\n"
           "button does: deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on\n"
           "the in-store server (or the local database of a shop without one), each table's\n"
           "rows recorded in the release journal first, and prints the journal's entry with\n"
           "the rows per table. Asks first on a terminal; without a terminal it runs only\n"
           "with --yes. Stops without asking when the start-up could not reach the in-store\n"
           "server.";
  }

  Exit Run(Session& s) override {
    const CommonState& st = State();
    const std::string target = st.SvDb.empty() ? "local database" : st.SvDb;
    const std::string today = platform::FormatShortDate(platform::Now());
    s.Value("shop", st.KaiinNo);
    s.Value("target", target);
    s.Value("date", today);
    // A start-up that failed late may not have read the shop.
    std::string shop;
    if (!st.KaiinNo.empty()) shop = " for shop " + st.KaiinNo + " " + st.KaiinName;
    if (!s.Confirm("Release the float registration of " + today + shop + " on " + target + "?")) {
      return Exit::kRefused;
    }
    const ReleaseReport report = ReleaseToday();
    Json tables = Json::array();
    for (const ReleasedTable& t : report.tables)
      tables.push_back({{"table", t.table}, {"rows", t.rows}});
    s.Data("entry", report.entry == 0 ? Json(nullptr) : Json(report.entry));
    s.Data("tables", std::move(tables));
    if (report.entry != 0) {
      s.Text(EntryText(report));
    } else if (report.result == 0) {
      s.Text("nothing to release: no rows of " + report.day);
    }
    if (report.result == 0) return Exit::kSuccess;
    const std::string where = st.SvDb.empty()
                                  ? std::string("local database")
                                  : "in-store server " + st.SvDb + ", catalog " + kInStoreCatalog;
    return s.Fail({"the release failed", where, "see the err.log lines below",
                   report.tables.empty() ? "nothing was deleted"
                                         : "the tables listed were released; run it again for "
                                           "the rest"});
  }
};

}  // namespace

std::unique_ptr<Verb> MakeRelease() { return std::make_unique<Release>(); }

}  // namespace varnel::cli
