// Ctrl-C (SIGINT) and SIGTERM as a request to stop: a program that can stop
// cleanly catches them, and its long operations look at the request at their
// safe points (between rows, transactions, files, connect attempts) and stop
// there instead of being killed halfway.
#pragma once

namespace varnel::platform {

// From now on SIGINT and SIGTERM only record that a stop was asked. Blocking
// calls they interrupt return EINTR (no automatic restart), so a wait that
// looks at the request ends soon after.
void CatchInterruptions();

// The signal that asked to stop (SIGINT or SIGTERM), 0 while none has.
int Interruption();
inline bool Interrupted() { return Interruption() != 0; }

// "Ctrl-C (SIGINT)", "SIGTERM": the signal in words.
const char* InterruptionName(int signal);

}  // namespace varnel::platform
