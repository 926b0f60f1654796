// How a run of varnel ends, the same for every verb: its result with its
// fixed exit status, and the one line varnel itself gives for a run that did
// not succeed.
#pragma once

#include <string>

namespace varnel::cli {

// The exit status of each result. Scripts rely on these numbers: they are
// documented with the JSON output and never change meaning.
enum class Exit : int {
  kSuccess = 0,        // "success": the operation reports success
  kFailure = 1,        // "failure": it reports failure, or what it needs could not be had
  kUsage = 2,          // "usage": a wrong verb, option or argument
  kRefused = 3,        // "refused": the verb would not run (not confirmed, or refused to)
  kInterrupted = 130,  // "interrupted": stopped by Ctrl-C (SIGINT)
  kTerminated = 143,   // "interrupted": stopped by SIGTERM
};

// "success", "failure", "usage", "refused" or "interrupted".
const char* ResultName(Exit exit);

// Why a run did not succeed, as varnel says it in one line before the err.log
// lines that go with it: what failed, where (a path, or host:port and
// catalog), the cause in words and what to do.
struct Problem {
  std::string what;    // "the start-up failed", "refused to release"
  std::string where;   // "" when no place says more
  std::string cause;   // "missing", "no connection after 11 attempts"
  std::string action;  // "" when there is nothing to advise
};

// "WHAT (WHERE): CAUSE; ACTION", the empty parts left out.
std::string ProblemText(const Problem& problem);

}  // namespace varnel::cli
