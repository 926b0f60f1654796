// The calling thread's last system error code, as the platform functions of
// the system leave it after a failure (GetLastError / SetLastError).
#pragma once

namespace varnel::platform {

// System error codes the platform layer reports.
inline constexpr unsigned long kErrorSuccess = 0;
inline constexpr unsigned long kErrorFileNotFound = 2;
inline constexpr unsigned long kErrorPathNotFound = 3;
inline constexpr unsigned long kErrorAccessDenied = 5;
inline constexpr unsigned long kErrorInvalidHandle = 6;
inline constexpr unsigned long kErrorNotEnoughMemory = 8;
inline constexpr unsigned long kErrorNoMoreFiles = 18;
inline constexpr unsigned long kErrorGenFailure = 31;
inline constexpr unsigned long kErrorFileExists = 80;
inline constexpr unsigned long kErrorInvalidParameter = 87;
inline constexpr unsigned long kErrorDiskFull = 112;
inline constexpr unsigned long kErrorInvalidName = 123;

unsigned long GetLastError();
void SetLastError(unsigned long code);

// The system error code that stands for an errno value of a local file
// operation on `path` (a missing folder is "path not found", a missing file
// "file not found").
unsigned long SystemErrorFromErrno(int error_number, const char* path = nullptr);

}  // namespace varnel::platform
