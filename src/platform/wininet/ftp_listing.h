// Directory listings as FTP servers send them, read into find data: MLSD
// lines (RFC 3659 facts) and LIST lines in the Unix "ls -l" or the DOS style.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/files/file_time.h"
#include "platform/wininet/wininet.h"

namespace varnel::platform {

// One MLSD line; nothing for the entries of the folder itself and its parent,
// or for a line that is no entry.
std::optional<FindData> ParseMlsdLine(std::string_view line);

// One LIST line; nothing for "total" lines and lines of no known layout. A
// Unix line without a year is dated in the year that puts it not after `now`
// (give or take a day).
std::optional<FindData> ParseListLine(std::string_view line, std::chrono::sys_seconds now);

// A time of the form YYYYMMDDHHMMSS[.sss] (MLSD "modify", MDTM replies),
// taken to whole seconds.
std::optional<FileTime> ParseFtpTime(std::string_view text);

bool HasWildcards(std::string_view pattern);
// "*" stands for any run of characters, "?" for one; the rest matches itself.
bool MatchesPattern(std::string_view name, std::string_view pattern);

bool IsDirectory(const FindData& data);

}  // namespace varnel::platform
