// Starting a program and waiting a given time for it.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// Starts the command line and waits up to `wait_ms` milliseconds (-1: without
// limit) for it. The result is its exit code, 259 while it still runs, or -1
// when it cannot be started. With a wait time above 0 the program is ended
// after the wait, whether or not it has ended by itself; with 0 it runs on.
// `window_mode` is the show mode of its window (0 hide, 2 minimized, 3
// maximized, 4 without activation, 6 minimize, else normal).
std::int32_t ExeRunWait(const std::string& command_line, std::int32_t window_mode,
                        std::int32_t wait_ms);

}  // namespace varnel
