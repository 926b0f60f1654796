// Starting a program from a Windows command line and waiting for it, as the
// process functions of kernel32 do (CreateProcess, OpenProcess,
// WaitForSingleObject, GetExitCodeProcess, TerminateProcess, CloseHandle),
// over posix_spawn and a pidfd. A process started here stays unreaped while
// its handle is open, so its exit code can be read and its id is never
// reused; a handle closed on a running process hands it to a reaper that
// collects it when it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

inline constexpr std::uint32_t kWaitObject0 = 0;
inline constexpr std::uint32_t kWaitTimeout = 258;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::int32_t kStillActive = 259;
inline constexpr std::uint32_t kNormalPriorityClass = 0x20;
inline constexpr std::uint32_t kStartfUseShowWindow = 1;

// Show modes of the started program's window.
inline constexpr std::uint16_t kSwHide = 0;
inline constexpr std::uint16_t kSwShowNormal = 1;
inline constexpr std::uint16_t kSwShowMinimized = 2;
inline constexpr std::uint16_t kSwShowMaximized = 3;
inline constexpr std::uint16_t kSwShowNoActivate = 4;
inline constexpr std::uint16_t kSwMinimize = 6;

struct StartupInfo {
  std::uint32_t cb = 68;
  std::uint32_t dwFlags = 0;
  std::uint16_t wShowWindow = 0;  // no meaning for the programs of this machine
};

// The process object behind a handle.
class Process;
struct CloseProcess {
  void operator()(Process* process) const;
};
using ProcessHandle = std::unique_ptr<Process, CloseProcess>;

// The words of a command line by the Windows rules: the first (the program)
// ends at a blank outside quotes, its quotes removed; the others follow the
// C run time: quotes group, 2n backslashes before a quote give n and the quote
// groups, 2n+1 give n and a literal quote, other backslashes are literal, and
// "" inside quotes gives a literal quote and ends the quoted part.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// Starts the command line: the program is a Windows or local path, or a name
// looked up in the program folder, the current folder and PATH (with ".exe"
// added when it has no extension, and taken off when only the bare name
// exists). The program gets the arguments of the command line, the caller's
// environment and current folder, and no descriptor beyond the standard
// three. Null when it cannot be started.
ProcessHandle CreateProcess(std::string_view command_line, bool inherit_handles,
                            std::uint32_t creation_flags, const StartupInfo& startup);

// Opens a running process by its id with the rights to wait for it and to
// end it (SYNCHRONIZE and PROCESS_TERMINATE, not inheritable); it need not be
// our child. The handle stays on that process: once it has ended, nothing is
// reached through the handle, whoever has the id now. Its exit code cannot be
// read. Null when there is no such process.
ProcessHandle OpenProcess(int pid);

// Waits up to `milliseconds` (negative: without limit) for the process to
// end: kWaitObject0 when it ended, kWaitTimeout, or kWaitFailed for no process.
std::uint32_t WaitForSingleObject(const Process* process, std::int32_t milliseconds);

// The exit code (kStillActive while it runs; 128 + the signal for a program
// ended by a signal); false, with `exit_code` unchanged, for no process or an
// opened one.
bool GetExitCodeProcess(const Process* process, std::int32_t& exit_code);

// Ends the process at once (SIGKILL), without waiting for it; the exit code
// of a process started here becomes `exit_code`, that of an opened one is the
// signal's. False when there is no process, it has already ended, or the end
// is refused.
bool TerminateProcess(Process* process, std::uint32_t exit_code);

void CloseHandle(ProcessHandle& process);

}  // namespace varnel::platform
