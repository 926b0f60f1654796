/*
 * Points the program folder at a temporary folder while the object lives, then restores the
 * previous folder.
 */
#include "support/program_folder.h"

#include "platform/files/paths.h"

namespace varnel::testing {

ProgramFolder::ProgramFolder() : previous_(platform::ProgramFolder()) {
  platform::OverrideProgramFolder(folder_.str());
}

ProgramFolder::~ProgramFolder() { platform::OverrideProgramFolder(previous_); }

}  // namespace varnel::testing
