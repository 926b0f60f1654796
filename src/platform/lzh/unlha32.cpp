/*
 * Carries out the "a" command of an archiver call: it parses the command line, checks that each
 * listed file is a regular file, and drops duplicate names. It then indexes any existing archive
 * and plans the new member order, where old members keep their places, a member with a listed name
 * is replaced by that file, and the remaining files are appended. The plan is written through
 * ArchiveFile, followed by an end mark and a commit. Unlha copies the outcome text into the
 * caller's buffer.
 */
#include "platform/lzh/unlha32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/lzh/archive_file.h"
#include "platform/lzh/file_member.h"
#include "platform/lzh/member_index.h"
#include "platform/process/create_process.h"
#include "platform/runtime/unique_fd.h"
#include "platform/text/ansi_codepage.h"
#include "platform/text/ascii_text.h"

namespace varnel::platform {
namespace {

struct Command {
  std::string archive;             // local path, ".lzh" added where needed
  std::vector<std::string> files;  // local paths
};

// Only a dot after the last slash or backslash counts, so "a.b/arc" becomes "a.b/arc.lzh" while
// "arc.tar" and ".arc" stay as they are.
std::string WithLzhExtension(const std::string& archive) {
  std::size_t name = archive.find_last_of("/\\");
  name = name == std::string::npos ? 0 : name + 1;
  if (archive.find('.', name) != std::string::npos) return archive;
  return archive + ".lzh";
}

// The command word is matched without regard to case. A part longer than one character that starts
// with '-' is a switch, and only "-n" is accepted (and ignored), so a lone "-" counts as a name.
// The first name is the archive and every later one is a file.
bool ParseCommandLine(std::string_view ansi, Command& command, std::string& error) {
  std::vector<std::string> parts = SplitCommandLine(FromAnsi(ansi));
  if (parts.empty() || !EqualsNoCase(parts[0], "a")) {
    error = parts.empty() ? "no command" : "unknown command: " + parts[0];
    return false;
  }
  std::optional<std::string> archive;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.size() > 1 && part[0] == '-') {
      if (!EqualsNoCase(part, "-n")) {
        error = "unknown switch: " + part;
        return false;
      }
    } else if (!archive) {
      archive = part;
    } else {
      command.files.push_back(MapPath(part));
    }
  }
  if (!archive || command.files.empty()) {
    error = archive ? "no file to add" : "no archive";
    return false;
  }
  command.archive = MapPath(WithLzhExtension(*archive));
  return true;
}

// The member name of a file: its name alone, in the ANSI code page.
std::string MemberName(const std::string& local_path) {
  // Only '/' splits the path, so the local path is expected to have gone through MapPath already.
  std::size_t slash = local_path.rfind('/');
  return ToAnsi(slash == std::string::npos ? local_path : local_path.substr(slash + 1));
}

bool SameName(const std::string& ansi_a, const std::string& ansi_b) {
  return EqualsNoCase(FromAnsi(ansi_a), FromAnsi(ansi_b));
}

// One member of the new archive: kept from the old one or made from a file.
struct Entry {
  std::optional<lzh::MemberSpan> kept;
  std::size_t file = 0;  // index into the command's files when not kept
};

int Run(std::string_view command_line, std::string& message) {
  Command command;
  if (!ParseCommandLine(command_line, command, message)) return kUnlhaErrorCommandLine;

  // A listed name that is no regular file fails the call before anything is
  // written: opening a FIFO or a device could block for ever.
  for (const std::string& file : command.files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      message = file + ": " + std::strerror(errno);
      return kUnlhaErrorFileRead;
    }
    if (!S_ISREG(st.st_mode)) {
      message = file + ": not a file";
      return kUnlhaErrorFileRead;
    }
  }

  std::vector<std::string> names;
  for (const std::string& file : command.files) names.push_back(MemberName(file));
  // A name listed twice is added once, from its last file.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto same = std::find_if(order.begin(), order.end(),
                             [&](std::size_t j) { return SameName(names[j], names[i]); });
    if (same == order.end()) {
      order.push_back(i);
    } else {
      *same = i;
    }
  }

  // The members of an existing archive keep their places; a listed file of
  // the same name takes the place of the first, later ones drop out.
  UniqueFd old(::open(command.archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (old.get() < 0 && errno != ENOENT) {
    message = command.archive + ": " + std::strerror(errno);
    return kUnlhaErrorArchive;
  }
  std::vector<Entry> plan;
  // Indexed like `names`; it marks a listed file that has already taken an old member's place.
  std::vector<bool> placed(names.size(), false);
  if (old.get() >= 0) {
    std::vector<lzh::MemberSpan> members;
    std::string error;
    if (!lzh::IndexMembers(old.get(), members, error)) {
      message = command.archive + ": " + error;
      return kUnlhaErrorArchive;
    }
    // member.path carries the member's folder, so a member stored under a folder never equals a
    // bare listed name and is always kept.
    for (const lzh::MemberSpan& member : members) {
      auto replacing = std::find_if(order.begin(), order.end(),
                                    [&](std::size_t i) { return SameName(names[i], member.path); });
      if (replacing == order.end()) {
        plan.push_back(Entry{member, 0});
      } else if (!placed[*replacing]) {
        plan.push_back(Entry{std::nullopt, *replacing});
        placed[*replacing] = true;
      }
    }
  }
  for (std::size_t i : order) {
    if (!placed[i]) plan.push_back(Entry{std::nullopt, i});
  }

  lzh::ArchiveFile archive;
  if (!archive.Create(command.archive, message)) return kUnlhaErrorWrite;
  std::string report;
  for (const Entry& entry : plan) {
    if (entry.kept) {
      // The old member's header, extended headers and data are copied as raw bytes, without being
      // decoded.
      if (!archive.CopyFrom(old.get(), entry.kept->offset, entry.kept->length)) {
        message = archive.error();
        return kUnlhaErrorWrite;
      }
      continue;
    }
    std::string method, error;
    switch (
        lzh::AddFileMember(archive, command.files[entry.file], names[entry.file], method, error)) {
      case lzh::MemberResult::kAdded:
        report += FromAnsi(names[entry.file]) + " " + method + "\r\n";
        break;
      case lzh::MemberResult::kUnreadable:
        message = error;
        return kUnlhaErrorFileRead;
      case lzh::MemberResult::kTooLarge:
        message = error;
        return kUnlhaErrorTooLarge;
      case lzh::MemberResult::kWriteFailed:
        message = error;
        return kUnlhaErrorWrite;
    }
  }
  // A single zero byte ends the archive, which is the byte IndexMembers stops at.
  const char end_mark = 0;
  if (!archive.Write(&end_mark, 1) || !archive.Commit(message)) {
    // Commit may already have set `message`; the archive's own error is used only when it has not.
    if (message.empty()) message = archive.error();
    return kUnlhaErrorWrite;
  }
  message = report;
  return 0;
}

}  // namespace

int Unlha(std::uintptr_t window, std::string_view command_line, char* output,
          std::uint32_t output_size) {
  static_cast<void>(window);  // nothing is shown
  std::string message;
  int result = Run(command_line, message);
  // With output_size 10 and a 15-byte message, 9 bytes are copied and output[9] is set to NUL; an
  // output_size of 0 leaves the buffer untouched.
  if (output && output_size > 0) {
    std::string ansi = ToAnsi(message);
    std::size_t n = std::min<std::size_t>(ansi.size(), output_size - 1);
    std::memcpy(output, ansi.data(), n);
    output[n] = '\0';
  }
  return result;
}

}  // namespace varnel::platform
