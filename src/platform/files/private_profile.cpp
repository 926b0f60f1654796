#include "platform/files/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/file_beside.h"
#include "platform/files/group_share.h"
#include "platform/files/paths.h"
#include "platform/files/write_all.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform {
namespace {

// The buffer of the Windows function holds 255 bytes of the file's code page
// and a NUL.
constexpr std::size_t kMaxValueBytes = 255;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct Line {
  std::string raw;       // bytes as in the file, without the line end
  std::string_view eol;  // "\r\n", "\n", "\r", or "" for a last line without one
};

struct ProfileFile {
  bool utf8 = false;  // began with a UTF-8 byte order mark, kept on write
  std::vector<Line> lines;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadAll(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::Failed;
  }
  out.clear();
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

ProfileFile Split(std::string_view bytes) {
  ProfileFile file;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    file.utf8 = true;
    bytes.remove_prefix(kUtf8Bom.size());
  }
  // A line ends at CR LF, LF or a CR alone, as the Windows reader takes them;
  // each line keeps its own end for the writer.
  while (!bytes.empty()) {
    std::size_t end = bytes.find_first_of("\r\n");
    Line line;
    if (end == std::string_view::npos) {
      line.raw = bytes;
      bytes = {};
    } else {
      line.eol = bytes.substr(end, 2) == "\r\n" ? "\r\n" : bytes[end] == '\r' ? "\r" : "\n";
      line.raw = bytes.substr(0, end);
      bytes.remove_prefix(end + line.eol.size());
    }
    file.lines.push_back(std::move(line));
  }
  return file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Line text as UTF-8. Lines split cleanly on LF in the code page, since no
// multibyte character of it holds that byte.
std::string Decode(const ProfileFile& file, std::string_view raw) {
  if (file.utf8 || IsAscii(raw)) return std::string(raw);
  return FromAnsi(raw);
}

std::string Encode(const ProfileFile& file, std::string_view utf8) {
  if (file.utf8 || IsAscii(utf8)) return std::string(utf8);
  return ToAnsi(utf8);
}

// Names match without regard to ASCII case; UTF-8 multibyte sequences never
// contain ASCII bytes, so folding bytewise is safe.
bool SameName(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

enum class Kind { Other, Section, Key };

struct Parsed {
  Kind kind = Kind::Other;
  std::string name;       // UTF-8
  std::string raw_value;  // trimmed, bytes as in the file
};

Parsed Parse(const ProfileFile& file, const Line& line) {
  Parsed p;
  std::string text = Decode(file, line.raw);
  std::string_view s = TrimBlanks(text);
  if (s.empty() || s.front() == ';') return p;
  if (s.front() == '[') {
    s.remove_prefix(1);
    std::size_t close = s.find(']');
    p.kind = Kind::Section;
    p.name = TrimBlanks(s.substr(0, close));
    return p;
  }
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return p;
  std::string_view key = TrimBlanks(s.substr(0, eq));
  if (key.empty()) return p;
  p.kind = Kind::Key;
  p.name = key;
  // The value stays in the file's bytes, to be cut as the Windows buffer
  // cuts it. No byte of a multibyte character of the code page is "=" or a
  // blank, so the first "=" of the raw line is the one found above.
  std::string_view raw = line.raw;
  p.raw_value = TrimBlanks(raw.substr(raw.find('=') + 1));
  return p;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Index of the first header of the section, or kNone.
std::size_t FindSection(const ProfileFile& file, std::string_view section) {
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const Line& line = file.lines[i];
    // Cheap pre-check: a header's first non-blank byte is "[".
    std::string_view raw = TrimBlanks(line.raw);
    if (raw.empty() || raw.front() != '[') continue;
    Parsed p = Parse(file, line);
    if (p.kind == Kind::Section && SameName(p.name, section)) return i;
  }
  return kNone;
}

// The lines of the section's body run from after its header up to the next
// header. Returns the first matching key line, or kNone; `end` receives the
// index after the last non-blank line of the body.
std::size_t FindKey(const ProfileFile& file, std::size_t header, std::string_view key,
                    Parsed* found, std::size_t* end) {
  std::size_t last = header + 1;
  for (std::size_t i = header + 1; i < file.lines.size(); ++i) {
    Parsed p = Parse(file, file.lines[i]);
    if (p.kind == Kind::Section) break;
    if (!TrimBlanks(file.lines[i].raw).empty()) last = i + 1;
    if (p.kind == Kind::Key && SameName(p.name, key)) {
      if (found) *found = std::move(p);
      return i;
    }
  }
  if (end) *end = last;
  return kNone;
}

std::string CodePageOf(const ProfileFile& file) { return file.utf8 ? "UTF-8" : AnsiCodePage(); }

// The value as the text read returns it: up to a NUL, one pair of matching
// quotes around the whole value removed, at most 255 bytes of the file's code
// page without cutting a character. NUL, quotes and blanks are never bytes of
// a multibyte character, so this works on the file's bytes.
std::string Finish(const ProfileFile& file, std::string_view value) {
  value = UpToNul(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (value.size() > kMaxValueBytes && !IsAscii(value.substr(0, kMaxValueBytes + 1))) {
    value = value.substr(0, FitBytes(value, kMaxValueBytes, CodePageOf(file)));
  }
  value = value.substr(0, kMaxValueBytes);
  return Decode(file, value);
}

// The value of the key, or nothing when file, section or key are missing.
// The names asked for count without their surrounding blanks.
bool Lookup(std::string_view section, std::string_view key, std::string_view file_name,
            std::string& value) {
  if (file_name.empty()) return false;
  std::string bytes;
  if (ReadAll(MapPath(file_name), bytes) != ReadResult::Ok) return false;
  ProfileFile file = Split(bytes);
  std::size_t header = FindSection(file, TrimBlanks(section));
  if (header == kNone) return false;
  Parsed p;
  if (FindKey(file, header, TrimBlanks(key), &p, nullptr) == kNone) return false;
  value = Finish(file, p.raw_value);
  return true;
}

// The default as the Windows function returns it: without trailing blanks,
// at most 255 bytes of the ANSI code page.
std::string DefaultText(std::string_view value) {
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (IsAscii(value)) return std::string(value.substr(0, kMaxValueBytes));
  std::string ansi = ToAnsi(value);
  if (ansi.size() <= kMaxValueBytes) return std::string(value);
  return FromAnsi(std::string_view(ansi).substr(0, FitBytes(ansi, kMaxValueBytes)));
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and values that would change the file's structure when written.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  if (TrimBlanks(section).empty() || TrimBlanks(key).empty()) return false;
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
    return false;
  if (section.find(']') != std::string_view::npos) return false;
  std::string_view k = TrimBlanks(key);
  return key.find('=') == std::string_view::npos && k.front() != '[' && k.front() != ';';
}

// Replaces the file by writing a sibling and renaming it over, so a crash
// leaves either the old or the new content. Keeps mode and owner; in a folder
// its group shares the group gets the owner's bits up to `group_max`.
bool ReplaceFile(const std::string& path, std::string_view bytes, const struct stat* old,
                 mode_t group_max) {
  std::string target = path;
  if (old) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;  // a link stays a link; its target is replaced
      std::free(real);
    }
  }
  FileBeside file;
  // The owner's alone until the old file's mode is set.
  if (!file.Create(target, old ? 0600 : 0666, old ? 0 : group_max)) return false;
  if (old) {
    // Before any byte is written, so a private file never shows its content.
    if (::fchmod(file.fd(), SharedMode(target, old->st_mode & 07777, group_max)) != 0) {
      return false;
    }
    if (::fchown(file.fd(), old->st_uid, old->st_gid) != 0) {
      // Another owner cannot be kept without privilege; the mode still is.
    }
  }
  return WriteAll(file.fd(), bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

std::int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                                  std::int32_t default_value, std::string_view file) {
  std::string value;
  if (!Lookup(section, key, file, value) || value.empty()) return default_value;
  std::string_view s = value;
  s = TrimBlanks(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // "0x" starts a hexadecimal number. Wraps modulo 2^32 as the platform's
  // conversion does.
  std::uint32_t base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  std::uint32_t n = 0;
  while (!s.empty()) {
    char c = s.front();
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    n = n * base + digit;
    s.remove_prefix(1);
  }
  if (negative) n = 0u - n;
  return static_cast<std::int32_t>(n);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view default_value, std::string_view file) {
  std::string value;
  if (Lookup(section, key, file, value)) return value;
  return DefaultText(default_value);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view file_name,
                               mode_t group_max) {
  if (file_name.empty() || !Writable(section, key, value)) return false;
  std::string path = MapPath(file_name);
  std::string bytes;
  ReadResult read = ReadAll(path, bytes);
  if (read == ReadResult::Failed) return false;  // never overwrite what could not be read
  struct stat old {};
  bool existed = read == ReadResult::Ok && ::stat(path.c_str(), &old) == 0;
  // A read-only file is refused, as Windows refuses it; the mode bits count,
  // so that also a privileged user leaves it alone.
  if (existed && ((old.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return false;

  ProfileFile file = Split(bytes);
  std::string section_name(TrimBlanks(section));
  std::string key_name(TrimBlanks(key));
  // Names the file's code page cannot hold would be written as "?" and never
  // found again; a value is converted as the Windows function converts it.
  if (!file.utf8 && (!ToAnsiExact(section_name) || !ToAnsiExact(key_name))) return false;
  std::string encoded_value = Encode(file, value);
  auto terminate_before = [&](std::size_t index) {
    if (index > 0 && file.lines[index - 1].eol.empty()) file.lines[index - 1].eol = "\r\n";
  };

  std::size_t header = FindSection(file, section_name);
  if (header == kNone) {
    terminate_before(file.lines.size());
    file.lines.push_back({"[" + Encode(file, section_name) + "]", "\r\n"});
    file.lines.push_back({Encode(file, key_name) + "=" + encoded_value, "\r\n"});
  } else {
    std::size_t end = 0;
    std::size_t at = FindKey(file, header, key_name, nullptr, &end);
    if (at != kNone) {
      // Keep the key as the file spells it; '=' is never a byte of a
      // multibyte character, so the raw split is exact.
      Line& line = file.lines[at];
      std::string_view raw_key = line.raw;
      raw_key = raw_key.substr(0, raw_key.find('='));
      while (!raw_key.empty() && IsBlank(raw_key.back())) raw_key.remove_suffix(1);
      line.raw = std::string(raw_key) + "=" + encoded_value;
    } else {
      terminate_before(end);
      file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(end),
                        Line{Encode(file, key_name) + "=" + encoded_value, "\r\n"});
    }
  }

  std::string out;
  out.reserve(bytes.size() + value.size() + key.size() + section.size() + 16);
  if (file.utf8) out += kUtf8Bom;
  for (const Line& line : file.lines) {
    out += line.raw;
    out += line.eol;
  }
  return ReplaceFile(path, out, existed ? &old : nullptr, group_max);
}

}  // namespace varnel::platform
