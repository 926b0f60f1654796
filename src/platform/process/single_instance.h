// The previous-instance indication: whether another process of this same
// executable is running. A lock file keyed by the executable's path is held
// with flock for the life of the process; the kernel drops the lock when the
// process dies, so a crash leaves nothing that blocks the next start.
//
// The lock lives in the runtime folder ($XDG_RUNTIME_DIR, else /tmp); where
// that cannot hold it (missing, read-only), in the program folder.
#pragma once

#include <string>

namespace varnel::platform {

// True when another instance holds the lock. The first call takes the lock
// when it is free and keeps it until the process ends; later calls repeat
// the first answer. When no lock can be taken anywhere, false: the program
// runs, and InstanceLockProblem says why.
bool PrevInstance();

// Why PrevInstance could take no lock, or "" when it could (or was not asked).
std::string InstanceLockProblem();

}  // namespace varnel::platform
