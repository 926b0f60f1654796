// varnel release-journal: the releases recorded in the journal of the
// program folder, and the rows of one of them.
#include <CLI/CLI.hpp>

#include "platform/text/translation.h"
#include "release/journal_text.h"
#include "release/journal_view.h"
#include "release/release_journal.h"
#include "varnel/arguments.h"
#include "varnel/journal_json.h"
#include "varnel/session.h"
#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;

class ReleaseJournalVerb final : public Verb {
 public:
  const char* Summary() const override { return Tr("List the releases recorded in the journal"); }
  const char* Description() const override {
    return Tr(
        "List the entries of the release journal (ReleaseJournal.db in the program\n"
        "folder): each release with its time, operator, computer and connection, the\n"
        "rows it deleted per table and whether it was undone; undos and the rows an\n"
        "undo replaced are entries too. With ID, show that entry with its statements and\n"
        "every row, column by column.");
  }
  // ID and --days exclude each other, so a command line gives either one entry or a listing. Both
  // values are checked as whole numbers from 1 up.
  void AddArguments(CLI::App& command) override {
    // The option pointer is kept so that Run can test whether ID was given by its count, rather
    // than by the value of id_.
    id_option_ =
        command.add_option("ID", id_, Tr("The entry to show"))->check(WholeNumber(1, INT64_MAX));
    command
        .add_option("--days", days_, Tr("Only today's entries and those of the N-1 days before"))
        ->check(WholeNumber(1, INT32_MAX))
        ->excludes(id_option_);
  }

  Exit Run(Session& s) override {
    if (id_option_->count() > 0) return Show(s);
    // days_ stays empty when --days is not given and is handed on as it is, so the journal code
    // decides what an unbounded listing holds.
    const JournalListing listing = ReleaseJournalList(days_);
    if (listing.result != 0) {
      // Any nonzero result stops the listing. The failure names the journal's path and its
      // message, with an empty last part.
      return s.Fail(
          {Tr("the release journal cannot be read"), ReleaseJournalPath(), listing.message, ""});
    }
    Json entries = Json::array();
    // The listing passes false to EntryJson, and Show passes true for its single entry.
    for (const JournalEntry& entry : listing.entries) entries.push_back(EntryJson(entry, false));
    s.Data("entries", std::move(entries));
    s.Text(JournalListText(listing.entries));
    return Exit::kSuccess;
  }

 private:
  // Show reads a single entry by id_. A nonzero result fails with the entry number and the journal
  // path, and points to the listing for valid ids.
  Exit Show(Session& s) {
    const JournalEntryView view = ReleaseJournalShow(id_);
    if (view.result != 0) {
      return s.Fail({Format(Tr("cannot show entry %lld"), id_), ReleaseJournalPath(), view.message,
                     Tr("'varnel release-journal' lists the entries")});
    }
    s.Data("entry", EntryJson(view.entry, true));
    s.Text(JournalEntryText(view.entry));
    return Exit::kSuccess;
  }

  // This stays null until AddArguments runs, so Run must come after the arguments were added.
  CLI::Option* id_option_ = nullptr;
  long long id_ = 0;
  std::optional<int> days_;
};

}  // namespace

std::unique_ptr<Verb> MakeReleaseJournal() { return std::make_unique<ReleaseJournalVerb>(); }

}  // namespace varnel::cli
