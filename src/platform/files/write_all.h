// Writes every byte to a file descriptor, going on after short writes and
// interruptions.
#pragma once

#include <cstddef>

namespace varnel::platform {

// False with errno set (ENOSPC when the device takes nothing more).
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace varnel::platform
