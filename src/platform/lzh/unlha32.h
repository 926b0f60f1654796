// Stands in for the LZH archiver library (UNLHA32.DLL) behind its one call,
// Unlha(window, command line, output buffer, size). It writes real LZH
// archives (-lh5-, level-2 headers) that any LHA reader accepts; it shows
// nothing and never waits for a user.
//
// Command line: "a [-n] <archive> <file> <file> ...", blanks between, a
// part in double quotes may hold blanks. "a" adds the files to the archive
// (".lzh" is added to an archive name without extension), creating it when
// missing. Paths are Windows or local paths (see MapPath). Each member is
// stored under the file's name alone, in the ANSI code page, with the file's
// last-write time; a member that does not shrink is stored (-lh0-). A member
// of the same name, without regard to case, is replaced in its place; every
// other member is kept byte for byte, and new ones follow in command-line
// order. "-n" (no progress display) is accepted; nothing is ever displayed.
//
// The new archive is written beside the old one and renamed into place: a
// failure, such as a listed file that cannot be read, leaves the old archive
// as it was.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnel::platform {

// Results other than 0 (success). The callers only tell 0 from the rest.
inline constexpr int kUnlhaErrorCommandLine =
    0x8001;                                         // no command, archive or file; unknown switch
inline constexpr int kUnlhaErrorFileRead = 0x8002;  // a listed file cannot be opened or read
inline constexpr int kUnlhaErrorArchive = 0x8003;   // the existing archive cannot be read as LZH
inline constexpr int kUnlhaErrorWrite = 0x8004;     // the archive cannot be written
inline constexpr int kUnlhaErrorTooLarge = 0x8005;  // a file of 4 GiB or more

// `command_line` is text of the ANSI code page. The outcome (the members
// added, or the reason of a failure) goes into `output` as ANSI text, cut to
// `output_size` - 1 bytes and ended by a NUL; `output` may be null. The
// window handle is accepted and not used.
int Unlha(std::uintptr_t window, std::string_view command_line, char* output,
          std::uint32_t output_size);

}  // namespace varnel::platform
