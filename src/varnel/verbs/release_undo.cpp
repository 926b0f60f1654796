// varnel release-undo: a release put back from its journal.
#include <CLI/CLI.hpp>
#include <set>

#include "platform/text/translation.h"
#include "release/release_undo.h"
#include "varnel/arguments.h"
#include "varnel/journal_json.h"
#include "varnel/json_values.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

// "2026/12/13", or "2026/12/13 and 2026/12/14" for a release across midnight.
std::string Days(const UndoPlan& plan) {
  std::set<std::string> days;
  for (const UndoPlanTable& t : plan.tables) days.insert(t.day);
  std::string text;
  for (const std::string& day : days) {
    text = text.empty() ? day : Format(Tr("%s and %s"), text.c_str(), day.c_str());
  }
  return text;
}

// The undo's sentence as the cause of a line, which says it was refused.
std::string Cause(std::string message) {
  constexpr std::string_view kRefused = "Refused: ";
  if (message.starts_with(kRefused)) message.erase(0, kRefused.size());
  return message;
}

class ReleaseUndoVerb final : public Verb {
 public:
  const char* Summary() const override { return Tr("Put back the rows of a release"); }
  const char* Description() const override {
    return Tr(
        "Put the rows that entry ID of the release journal deleted back into their\n"
        "tables, on the connection they came from, in one transaction (see\n"
        "release-journal). Refuses, changing nothing, when a table holds rows of the\n"
        "released day again (the float was registered again): --replace removes those\n"
        "rows first, journaled as an entry of their own. The answer applies what the\n"
        "question showed: when the tables changed in between, nothing is done. The undo\n"
        "is an entry too; an entry is undone once. Asks first on a terminal, naming the\n"
        "released day; without a terminal it runs only with --yes.");
  }
  void AddArguments(CLI::App& command) override {
    command.add_option("ID", id_, Tr("The entry to undo"))
        ->required()
        ->check(WholeNumber(1, INT64_MAX));
    command.add_flag("--replace", replace_,
                     Tr("Remove the rows of the released day that are there again first"));
  }

  Exit Run(Session& s) override {
    // One plan for the question and the answer: the undo applies it only
    // while the tables still hold what the operator was shown. Nothing to
    // undo changes only the journal, which then records that the rows were
    // never deleted: no question for that.
    const UndoPlan plan = PlanReleaseUndo(id_, {.replace = replace_});
    if (plan.outcome == UndoOutcome::Ready &&
        !s.Confirm(Format(Tr("%s Undo entry %lld (released day %s)?"), plan.message.c_str(), id_,
                          Days(plan).c_str()))) {
      return Exit::kRefused;
    }
    return Report(s, ApplyReleaseUndo(plan));
  }

 private:
  static Exit Report(Session& s, const UndoResult& r) {
    s.Data("outcome", StateJson(UndoOutcomeName(r.outcome), r.message));
    s.Data("entry", r.entry);
    s.Data("undo_entry", r.undo_entry == 0 ? Json(nullptr) : Json(r.undo_entry));
    s.Data("replace_entry", r.replace_entry == 0 ? Json(nullptr) : Json(r.replace_entry));
    s.Data("connection", r.connection.kind.empty() ? Json(nullptr) : ConnectionJson(r.connection));
    Json tables = Json::array();
    for (const UndoTable& t : r.tables) {
      tables.push_back({{"table", t.table},
                        {"day", t.day},
                        {"journaled", t.journaled},
                        {"present", t.present},
                        {"removed", t.removed},
                        {"inserted", t.inserted},
                        {"still_there", t.still_there}});
    }
    s.Data("tables", std::move(tables));
    const std::string refused = Format(Tr("refused to undo entry %lld"), r.entry);
    switch (r.outcome) {
      case UndoOutcome::Restored:
      case UndoOutcome::NothingToUndo:
        s.Text(r.message);
        return Exit::kSuccess;
      case UndoOutcome::Refused:
        // The rows of the day are there again, or changed since the question.
        return s.Refuse(
            {refused, "", Cause(r.message),
             // A change since the question says itself what to do.
             r.changed_since_plan
                 ? ""
                 : Tr("give --replace to remove those rows first; they are journaled")});
      case UndoOutcome::AlreadyUndone:
      case UndoOutcome::NotUndoable:
        return s.Refuse({refused, "", Cause(r.message), ""});
      case UndoOutcome::NotFound:
        return s.Fail({Tr("the undo failed"), "", r.message, Tr("see 'varnel release-journal'")});
      default:
        return s.Fail({Tr("the undo failed"), "", r.message, ""});
    }
  }

  long long id_ = 0;
  bool replace_ = false;
};

}  // namespace

std::unique_ptr<Verb> MakeReleaseUndo() { return std::make_unique<ReleaseUndoVerb>(); }

}  // namespace varnel::cli
