// Text in memory is UTF-8; files and wire names that the family's Windows
// peers read are in the ANSI code page (CP932 unless VARNEL_CODEPAGE says
// otherwise).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The iconv name of the ANSI code page in force.
std::string AnsiCodePage();

// UTF-8 to the ANSI code page; characters it cannot hold become "?", and so
// does each invalid part of the UTF-8 (its longest start that could still
// have become a character), the bytes after it kept.
std::string ToAnsi(std::string_view utf8);

// UTF-8 to the ANSI code page, or nothing when the text is not valid UTF-8 or
// holds a character the code page cannot hold.
std::optional<std::string> ToAnsiExact(std::string_view utf8);

// The ANSI code page to UTF-8; bytes that form no character become "?".
std::string FromAnsi(std::string_view ansi);

// The length of the longest start of `text` (bytes in `code_page`, the ANSI
// code page when empty) that is at most `max_bytes` long and does not cut a
// character in two, as a buffer of that many bytes holds it.
std::size_t FitBytes(std::string_view text, std::size_t max_bytes,
                     const std::string& code_page = {});

}  // namespace varnel::platform
