#include "varnel/startup_problem.h"

#include <algorithm>

#include "access/access_lib.h"
#include "common/db/in_store_connection.h"
#include "common/state/state.h"
#include "platform/db/connect_wait.h"
#include "platform/db/connection.h"
#include "platform/files/paths.h"

namespace varnel::cli {
namespace {

constexpr char kSeeBelow[] = "see the err.log lines below";

bool Holds(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

bool AnyHolds(const std::vector<std::string>& lines, const char* text) {
  return std::any_of(lines.begin(), lines.end(),
                     [text](const std::string& line) { return Holds(line, text); });
}

// "connection refused at 127.0.0.1:47001", "login refused at ...".
std::string ConnectCause(const platform::db::ConnectFailure& failure) {
  return failure.words + " at " + failure.place;
}

std::string Again(const std::string& verb) { return "then run 'varnel " + verb + "' again"; }

Problem LocalDatabaseProblem(const std::string& verb) {
  bool found = true;
  const std::string file = LocalDatabasePath(&found);
  if (!found) {
    return {"the start-up failed", "local database " + file, "missing",
            "put the shop's local database there (VARNEL_DRIVE_ROOT is the drive root), " +
                Again(verb)};
  }
  return {"the start-up failed", "local database " + file, kSeeBelow,
          "check that the file is the shop's database and readable, " + Again(verb)};
}

Problem InStoreProblem(const std::vector<std::string>& lines, const std::string& verb) {
  const CommonState& st = State();
  const std::string where =
      "in-store server " + st.SvDb + ", catalog " + std::string(kInStoreCatalog);
  std::string cause = kSeeBelow;
  const platform::db::ConnectFailure& failure = platform::db::LastConnectFailure();
  if (!lines.empty() && Holds(lines.back(), "DB接続ﾄﾗｲ失敗")) {
    const auto retries = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return Holds(line, "DB接続ﾄﾗｲ ");
    });
    cause = "no connection after " + std::to_string(retries + 1) + " attempts";
    // What the last attempt met says why.
    if (failure.address == st.SvDb) {
      cause = ConnectCause(failure) + ", " + std::to_string(retries + 1) + " attempts";
    }
  } else if (failure.address == st.SvDb &&
             failure.cause == platform::db::ConnectCause::kLoginRefused) {
    return {"the start-up failed", where, ConnectCause(failure),
            "check InStorePassword in credentials.ini against the in-store server's login, " +
                Again(verb)};
  }
  return {"the start-up failed", where, cause,
          "check that the in-store server runs and answers there (store variable 00004 of "
          "変数テーブル names it), " +
              Again(verb)};
}

}  // namespace

std::string LocalDatabasePath(bool* found) {
  if (found) *found = true;
  try {
    return platform::MapPath(MdbPathGet(""));
  } catch (...) {
    if (found) *found = false;
    return platform::MapPath(kDefaultMdbPath);
  }
}

bool InStorePartDone() {
  CommonState& st = State();
  if (!st.InStoreChecked) return false;
  return st.SvDb.empty() || st.SvDb == "SVDB" || st.CnMsde.State() == platform::db::adStateOpen;
}

Problem StartUpProblem(const std::vector<std::string>& lines, const std::string& verb) {
  if (AnyHolds(lines, "(MdbConnect):")) return LocalDatabaseProblem(verb);
  const CommonState& st = State();
  if (AnyHolds(lines, "(MsdeConnect):")) {
    // Before the store variable 00004 the in-store step reads the local
    // database only.
    if (st.InStoreChecked && !st.SvDb.empty()) return InStoreProblem(lines, verb);
    Problem problem = LocalDatabaseProblem(verb);
    problem.cause = "the management record or the store variables cannot be read";
    return problem;
  }
  return {"the start-up failed", "", kSeeBelow, "mend what they name, " + Again(verb)};
}

Problem LoginProblem(bool logged) {
  const CommonState& st = State();
  std::string where = st.SqlAddress;
  if (!st.SqlAddress2.empty() && st.SqlAddress2 != st.SqlAddress) where += " or " + st.SqlAddress2;
  where += ", catalog 認証";
  if (logged) {
    const platform::db::ConnectFailure& failure = platform::db::LastConnectFailure();
    if (!failure.address.empty() &&
        (failure.address == st.SqlAddress || failure.address == st.SqlAddress2)) {
      if (failure.cause == platform::db::ConnectCause::kLoginRefused) {
        return {"the central login failed", where, ConnectCause(failure),
                "check the NinsyoPassword in credentials.ini against head office's"};
      }
      return {"the central login failed", where, ConnectCause(failure),
              "check SQLSERVER/ADDRESS in BrontalPro.ini and that the central server answers "
              "there"};
    }
    return {"the central login failed", where, kSeeBelow,
            "check SQLSERVER/ADDRESS in BrontalPro.ini and that the central server answers"};
  }
  return {"the central login failed", where, "no login for shop " + st.KaiinNo + " in T_DB管理",
          "ask head office to register the shop"};
}

}  // namespace varnel::cli
