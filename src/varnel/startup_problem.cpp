/*
 * Turns a failed start-up or central login into a Problem (what failed, the place, the cause, the
 * advice) from the err.log lines the start-up wrote, the common state and the last connection
 * failure the database layer recorded. StartUpProblem sorts the lines by which connect routine's
 * tag appears in them: the local-database step first, then the in-store step, else a problem
 * naming no place. The in-store case counts retry lines to give a number of attempts and uses the
 * recorded failure's words only when that failure was at the in-store server. LoginProblem does
 * the same for the central server's one or two addresses.
 */
#include "varnel/startup_problem.h"

#include <algorithm>

#include "access/access_lib.h"
#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/db/connect_wait.h"
#include "platform/db/connection.h"
#include "platform/files/paths.h"
#include "platform/text/translation.h"

namespace varnel::cli {
namespace {

using platform::Format;
using platform::Tr;
using platform::TrN;

const char* SeeBelow() { return Tr("see the err.log lines below"); }

// A plain substring test: a tag matches anywhere in a line, not only at its start.
bool Holds(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

bool AnyHolds(const std::vector<std::string>& lines, const char* text) {
  return std::any_of(lines.begin(), lines.end(),
                     [text](const std::string& line) { return Holds(line, text); });
}

// "connection refused at 127.0.0.1:47001", "login refused at ...".
std::string ConnectCause(const platform::db::ConnectFailure& failure) {
  return Format(Tr("%s at %s"), failure.words.c_str(), failure.place.c_str());
}

std::string Again(const std::string& verb) {
  return Format(Tr("then run 'varnel %s' again"), verb.c_str());
}

Problem LocalDatabaseProblem(const std::string& verb) {
  bool found = true;
  const std::string file = LocalDatabasePath(&found);
  if (!found) {
    return {Tr("the start-up failed"), Format(Tr("local database %s"), file.c_str()), Tr("missing"),
            Format(Tr("put the shop's local database there (VARNEL_DRIVE_ROOT is the drive root), "
                      "%s"),
                   Again(verb).c_str())};
  }
  return {Tr("the start-up failed"), Format(Tr("local database %s"), file.c_str()), SeeBelow(),
          Format(Tr("check that the file is the shop's database and readable, %s"),
                 Again(verb).c_str())};
}

Problem InStoreProblem(const std::vector<std::string>& lines, const std::string& verb) {
  const CommonState& st = State();
  const std::string where =
      Format(Tr("in-store server %s, catalog %s"), st.SvDb.c_str(), kInStoreCatalog);
  std::string cause = SeeBelow();
  const platform::db::ConnectFailure& failure = platform::db::LastConnectFailure();
  // The attempt count applies only when the start-up's last line holds the final-failure text.
  // Each line holding the retry text counts as one retry; the space after that text keeps the
  // final line's text from counting.
  if (!lines.empty() && Holds(lines.back(), "DB接続ﾄﾗｲ失敗")) {
    const auto retries = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return Holds(line, "DB接続ﾄﾗｲ ");
    });
    // The retries plus the first attempt: three retry lines give 4 attempts.
    const auto attempts = static_cast<unsigned long>(retries + 1);
    cause =
        Format(TrN("no connection after %lu attempt", "no connection after %lu attempts", attempts),
               attempts);
    // What the last attempt met says why.
    if (failure.address == st.SvDb) {
      // A recorded failure at another address is left from some other connection and would name
      // the wrong cause, so it is used only when it was at this server.
      cause = Format(TrN("%s, %lu attempt", "%s, %lu attempts", attempts),
                     ConnectCause(failure).c_str(), attempts);
    }
  } else if (failure.address == st.SvDb &&
             failure.cause == platform::db::ConnectCause::kLoginRefused) {
    // Without the retry pattern, a refused login at the in-store server points straight at its
    // password. Any other failure falls through to the advice about the server running.
    return {Tr("the start-up failed"), where, ConnectCause(failure),
            Format(Tr("check InStorePassword in credentials.ini against the in-store server's "
                      "login, %s"),
                   Again(verb).c_str())};
  }
  return {Tr("the start-up failed"), where, cause,
          Format(Tr("check that the in-store server runs and answers there (store variable 00004 "
                    "of 変数テーブル names it), %s"),
                 Again(verb).c_str())};
}

}  // namespace

// When MdbPathGet throws, the exception is swallowed and the built-in default path is returned, so
// the problem still names a file.
std::string LocalDatabasePath(bool* found) {
  if (found) *found = true;
  try {
    return platform::MapPath(MdbPathGet(""));
  } catch (...) {
    if (found) *found = false;
    return platform::MapPath(kDefaultMdbPath);
  }
}

// False until the in-store check has run. After it, true when no in-store server is named, the
// name is the literal "SVDB", or the in-store connection is open.
bool InStorePartDone() {
  CommonState& st = State();
  if (!st.InStoreChecked) return false;
  return st.SvDb.empty() || st.SvDb == "SVDB" || st.CnMsde.State() == platform::db::adStateOpen;
}

Problem StartUpProblem(const std::vector<std::string>& lines, const std::string& verb) {
  // The local-database tag is tested first, so when both tags appear the local database is the
  // problem.
  if (AnyHolds(lines, "(MdbConnect):")) return LocalDatabaseProblem(verb);
  const CommonState& st = State();
  if (AnyHolds(lines, "(MsdeConnect):")) {
    // Before the store variable 00004 the in-store step reads the local
    // database only.
    if (st.InStoreChecked && !st.SvDb.empty()) return InStoreProblem(lines, verb);
    // The local-database problem is reused, with its cause narrowed to the records the in-store
    // step reads there.
    Problem problem = LocalDatabaseProblem(verb);
    problem.cause = Tr("the management record or the store variables cannot be read");
    return problem;
  }
  // Neither tag appears: no place is named, and the cause and advice point to the logged lines.
  return {Tr("the start-up failed"), "", SeeBelow(),
          Format(Tr("mend what they name, %s"), Again(verb).c_str())};
}

// `where` names the second address only when it is set and differs from the first, e.g. "a or b,
// catalog ...".
Problem LoginProblem(bool logged) {
  const CommonState& st = State();
  std::string where = st.SqlAddress;
  if (!st.SqlAddress2.empty() && st.SqlAddress2 != st.SqlAddress) {
    where = Format(Tr("%s or %s"), where.c_str(), st.SqlAddress2.c_str());
  }
  where = Format(Tr("%s, catalog %s"), where.c_str(), "認証");
  if (logged) {
    const platform::db::ConnectFailure& failure = platform::db::LastConnectFailure();
    // The recorded failure counts only when it was at one of the central addresses. An empty one,
    // or one at another address, leaves the cause to the logged lines.
    if (!failure.address.empty() &&
        (failure.address == st.SqlAddress || failure.address == st.SqlAddress2)) {
      if (failure.cause == platform::db::ConnectCause::kLoginRefused) {
        return {Tr("the central login failed"), where, ConnectCause(failure),
                Tr("check the NinsyoPassword in credentials.ini against head office's")};
      }
      return {Tr("the central login failed"), where, ConnectCause(failure),
              Tr("check SQLSERVER/ADDRESS in BrontalPro.ini and that the central server answers "
                 "there")};
    }
    return {Tr("the central login failed"), where, SeeBelow(),
            Tr("check SQLSERVER/ADDRESS in BrontalPro.ini and that the central server answers")};
  }
  // Not logged: the server answered but holds no login for the shop, named by its KaiinNo.
  return {Tr("the central login failed"), where,
          Format(Tr("no login for shop %s in %s"), st.KaiinNo.c_str(), "T_DB管理"),
          Tr("ask head office to register the shop")};
}

}  // namespace varnel::cli
