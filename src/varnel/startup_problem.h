// What a failed start-up or central login could not open, as the run's
// problem: the place it names and what to do about it.
#pragma once

#include <string>
#include <vector>

#include "varnel/outcome.h"

namespace varnel::cli {

// The shop's local database file as the start-up looks for it; `found`
// (when given) tells whether it is there.
std::string LocalDatabasePath(bool* found = nullptr);

// The start-up got through its in-store part: the shop's kind is known and
// its in-store server, when it has one, is open. A later failure (the
// dialing component, the shop's identity) leaves the release able to run.
bool InStorePartDone();

// The start-up failed: what it could not open, from the common state and
// `lines`, the err.log lines it wrote. `verb` is named in the advice.
Problem StartUpProblem(const std::vector<std::string>& lines, const std::string& verb);

// The central login failed; `logged` tells a failed connection (its lines
// logged) from a server that holds no login for the shop.
Problem LoginProblem(bool logged);

}  // namespace varnel::cli
