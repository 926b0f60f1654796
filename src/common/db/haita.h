// The exclusive-lock table of the local database: one status per named
// process, through which the store programs keep one another out of the same
// work.
#pragma once

#include <string>

namespace varnel {

// The process's status; "0" when it has no row, its status is Null, or the
// read failed.
std::string HaitaGet(const std::string& process_name);

// Inserts the process's row on first use, afterwards updates its status.
void HaitaSet(const std::string& process_name, const std::string& status);

}  // namespace varnel
