#include "varnel/verb_table.h"

#include <cstring>

#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

// Keep in order of name.
constexpr VerbEntry kVerbs[] = {
    {"data-send", Needs::kLogin, kNoFlags, MakeDataSend},
    // The deletion needs nothing of the start-up.
    {"errlog-delete", Needs::kNothing, kConfirms, MakeErrLogDelete},
    {"errlog-send", Needs::kLogin, kNoFlags, MakeErrLogSend},
    {"ftp-check", Needs::kLogin, kNoFlags, MakeFtpCheck},
    {"login-check", Needs::kLogin, kNoFlags, MakeLoginCheck},
    // The masking opens the local database itself; the question names the
    // shop, which the start-up reads after its in-store part.
    {"mask-customers", Needs::kInStorePart, kConfirms, MakeMaskCustomers},
    // The lookup opens the local database itself.
    {"nendo", Needs::kStartUpGently, kNoFlags, MakeNendo},
    // As every program of the family starts; the adapters need none of it.
    {"netinfo", Needs::kStartUpGently, kNoFlags, MakeNetInfo},
    // As in Kelvar: after a late failure the in-store part is complete and
    // the release runs; after an earlier one it could not.
    {"release", Needs::kInStorePart, kConfirms, MakeRelease},
    // The journal is a file of the program folder.
    {"release-journal", Needs::kNothing, kNoFlags, MakeReleaseJournal},
    // The undo opens the connection the entry names.
    {"release-undo", Needs::kNothing, kConfirms, MakeReleaseUndo},
    // Reads what it needs itself, each within a short bound: the start-up
    // could hold it for minutes.
    {"status", Needs::kNothing, kNoFlags, MakeStatus},
    {"tax", Needs::kStartUp, kNoFlags, MakeTax},
    // A version-management row of its own can do without the login's FTP
    // settings.
    {"verup", Needs::kLoginGently, kNoFlags, MakeVerUp},
    {"verup-check", Needs::kStartUp, kNoFlags, MakeVerUpCheck},
};

// A verb that asks first must not ask about a shop the start-up could not
// read: it never goes on after a failed start-up or login.
constexpr bool NoQuestionAfterAFailedStart() {
  for (const VerbEntry& verb : kVerbs) {
    const bool gently = verb.needs == Needs::kStartUpGently || verb.needs == Needs::kLoginGently;
    if ((verb.flags & kConfirms) && gently) return false;
  }
  return true;
}
static_assert(NoQuestionAfterAFailedStart());

}  // namespace

std::span<const VerbEntry> VerbTable() { return kVerbs; }

const VerbEntry* FindVerb(const char* name) {
  for (const VerbEntry& verb : kVerbs) {
    if (std::strcmp(verb.name, name) == 0) return &verb;
  }
  return nullptr;
}

}  // namespace varnel::cli
