// varnel release: what Kelvar's run button does, for support over a remote
// shell.
#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/text/clock.h"
#include "platform/text/regional.h"
#include "platform/text/translation.h"
#include "release/release_treat.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;
using platform::TrN;

// "Entry 7: 元金管理テーブル 1 row, 自動釣銭機テーブル 3 rows deleted".
std::string EntryText(const ReleaseReport& report) {
  // The first table goes in as it is, and each later one is joined with the translated "%s, %s".
  // Tables with 1 and 3 rows give "A 1 row, B 3 rows".
  std::string tables;
  for (const ReleasedTable& t : report.tables) {
    // The row count is cast to match %lu, and TrN takes the same count to choose the singular or
    // the plural: 1 gives "row", 3 gives "rows".
    const auto rows = static_cast<unsigned long>(t.rows);
    const std::string table = Format(TrN("%s %lu row", "%s %lu rows", rows), t.table.c_str(), rows);
    tables = tables.empty() ? table : Format(Tr("%s, %s"), tables.c_str(), table.c_str());
  }
  const long long entry = report.entry;
  // An entry whose report lists no table still gets a line, which says that nothing was deleted.
  if (tables.empty()) return Format(Tr("Entry %lld: nothing deleted"), entry);
  return Format(Tr("Entry %lld: %s deleted"), entry, tables.c_str());
}

class Release final : public Verb {
 public:
  const char* Summary() const override { return Tr("Release today's float registration"); }
  const char* Description() const override {
    return Tr(
        "Release today's float registration of the change dispenser, as Kelvar's run\n"
        "button does: deletes today's rows of 元金管理テーブル and 自動釣銭機テーブル on\n"
        "the in-store server (or the local database of a shop without one), each table's\n"
        "rows recorded in the release journal first, and prints the journal's entry with\n"
        "the rows per table. Asks first on a terminal; without a terminal it runs only\n"
        "with --yes. Stops without asking when the start-up could not reach the in-store\n"
        "server.");
  }

  // Three strings come from the state: `target` keeps the untranslated "local database" for the
  // value, and `target_text` carries the translated words shown to people. An empty SvDb stands
  // for a shop without an in-store server.
  Exit Run(Session& s) override {
    const CommonState& st = State();
    const std::string target = st.SvDb.empty() ? "local database" : st.SvDb;
    const std::string target_text = st.SvDb.empty() ? Tr("local database") : st.SvDb;
    const std::string today = platform::FormatShortDate(platform::Now());
    s.Value("shop", st.KaiinNo);
    s.Value("target", target, {target_text});
    s.Value("date", today);
    // A start-up that failed late may not have read the shop.
    const std::string question =
        st.KaiinNo.empty()
            ? Format(Tr("Release the float registration of %s on %s?"), today.c_str(),
                     target_text.c_str())
            : Format(Tr("Release the float registration of %s for shop %s %s on %s?"),
                     today.c_str(), st.KaiinNo.c_str(), st.KaiinName.c_str(), target_text.c_str());
    // A refusal at the prompt returns before ReleaseToday, so nothing is deleted and nothing is
    // journaled.
    if (!s.Confirm(question)) return Exit::kRefused;
    const ReleaseReport report = ReleaseToday();
    Json tables = Json::array();
    for (const ReleasedTable& t : report.tables)
      tables.push_back({{"table", t.table}, {"rows", t.rows}});
    // An entry number of 0 stands for no journal entry and is output as null.
    s.Data("entry", report.entry == 0 ? Json(nullptr) : Json(report.entry));
    s.Data("tables", std::move(tables));
    // There are three cases: an entry gives the line per table; no entry with result 0 says there
    // was nothing for the day; no entry with a nonzero result prints nothing here and goes on to
    // the failure.
    if (report.entry != 0) {
      s.Text(EntryText(report));
    } else if (report.result == 0) {
      s.Text(Format(Tr("nothing to release: no rows of %s"), report.day.c_str()));
    }
    // Only `result` decides success. An entry with a nonzero result has already printed its line
    // above and still reaches the failure below.
    if (report.result == 0) return Exit::kSuccess;
    const std::string where = st.SvDb.empty() ? std::string(Tr("local database"))
                                              : Format(Tr("in-store server %s, catalog %s"),
                                                       st.SvDb.c_str(), kInStoreCatalog);
    // The last part of the failure depends on the reported tables. An empty list says nothing was
    // deleted; otherwise the listed tables count as released and a second run handles the rest.
    return s.Fail({Tr("the release failed"), where, Tr("see the err.log lines below"),
                   report.tables.empty()
                       ? Tr("nothing was deleted")
                       : Tr("the tables listed were released; run it again for the rest")});
  }
};

}  // namespace

std::unique_ptr<Verb> MakeRelease() { return std::make_unique<Release>(); }

}  // namespace varnel::cli
