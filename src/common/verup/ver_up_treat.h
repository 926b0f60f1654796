// The version update of the maker's sibling programs.
#pragma once

#include <string>

#include "ftp/drovik.h"

namespace varnel {

// Brings Galdrin, Hestorn, BorkelCTI (when CtiFlg is "1") and Brontal in the
// program folder up to date from the update server, as the PC's row of the
// central version-management table flags them, removes TervinTreat, and
// records the installed versions and file times in that row. `ftp` is
// configured, connected and disconnected here. `caller_kind` "INIT" leaves
// Galdrin alone, "MAIN" Hestorn. Failures are logged; there is no result.
void VerUpTreat(Drovik& ftp, const std::string& caller_kind);

}  // namespace varnel
