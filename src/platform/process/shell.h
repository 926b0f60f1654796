// Stands in for the Shell function: starts a program and returns at once.
#pragma once

#include <string_view>

namespace varnel::platform {

// Starts the program at `path` (a Windows or local path) without arguments
// and returns its process id. The program runs detached from this process:
// it is not our child, it has a session of its own and its standard streams
// on /dev/null, so our exit (or our terminal's) never takes it down and it
// never waits on us once it ends. Window styles have no meaning here: a
// program chooses its own first window state. Raises error 53 when there is
// no such file, 70 when it may not be run, 5 for any other failure.
int Shell(std::string_view path);

}  // namespace varnel::platform
