// The per-PC update flag of one sibling program in the central
// version-management table.
#pragma once

#include <string>

namespace varnel {

// The flag of the kind's column for this store and PC: "1" CSVerFLG1
// (Galdrin), "2" CSVerFLG2 (Hestorn), "3" CSVerFLG3 (Brontal), "4" CTIFLG
// (BorkelCTI). The first matching row's value as text; "0" when no row matches
// or the value is Null; "" when a step fails (logged). CnSql is closed and
// left open on the version-management catalog.
std::string VerUpKanriCheck(const std::string& kind);

}  // namespace varnel
