#include "varnel/verb_table.h"

#include <cstring>

#include "varnel/verbs/verbs.h"

namespace varnel::cli {
namespace {

// Keep in order of name.
constexpr VerbEntry kVerbs[] = {
    {"data-send", Needs::kLogin, kNoFlags, MakeDataSend},
    // The deletion needs nothing of the start-up.
    {"errlog-delete", Needs::kStartUpGently, kNoFlags, MakeErrLogDelete},
    {"errlog-send", Needs::kLogin, kNoFlags, MakeErrLogSend},
    {"ftp-check", Needs::kLogin, kNoFlags, MakeFtpCheck},
    {"login-check", Needs::kLogin, kNoFlags, MakeLoginCheck},
    // The masking opens the local database itself.
    {"mask-customers", Needs::kStartUpGently, kConfirms, MakeMaskCustomers},
    // The lookup opens the local database itself.
    {"nendo", Needs::kStartUpGently, kNoFlags, MakeNendo},
    // As every program of the family starts; the adapters need none of it.
    {"netinfo", Needs::kStartUpGently, kNoFlags, MakeNetInfo},
    // As in Kelvar: after a late failure the in-store part is complete.
    {"release", Needs::kStartUpGently, kConfirms, MakeRelease},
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

}  // namespace

std::span<const VerbEntry> VerbTable() { return kVerbs; }

const VerbEntry* FindVerb(const char* name) {
  for (const VerbEntry& verb : kVerbs) {
    if (std::strcmp(verb.name, name) == 0) return &verb;
  }
  return nullptr;
}

}  // namespace varnel::cli
