// The previous-instance indication: whether another process of this same
// executable is running. A lock file keyed by the executable's path is held
// with flock for the life of the process; the kernel drops the lock when the
// process dies, so a crash leaves nothing that blocks the next start.
#pragma once

namespace varnel::platform {

// True when another instance holds the lock. The first call takes the lock
// when it is free and keeps it until the process ends; later calls repeat
// the first answer.
bool PrevInstance();

}  // namespace varnel::platform
