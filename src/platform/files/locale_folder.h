// Where a program's message catalogs are: share/locale beside the folder of
// its executable (bin/), as both a build tree and the installed layout have
// it.
#pragma once

#include <string>

namespace varnel::platform {

// EXE_FOLDER/../share/locale when it is there, else the installed one.
std::string LocaleFolder();

}  // namespace varnel::platform
