#include "platform/process/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/runtime/error.h"

namespace varnel::platform {
namespace {

// The whole of a small /proc file; nothing when it cannot be read.
std::optional<std::string> ReadProcFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return text;
}

// From /proc/<pid>/stat: "pid (name) state ...". The name may itself hold
// blanks and parentheses, so it runs to the last ")".
struct StatLine {
  std::string name;
  char state = '?';
};

std::optional<StatLine> ReadStat(int pid) {
  auto text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  std::size_t open = text->find('(');
  std::size_t close = text->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= text->size()) {
    return std::nullopt;
  }
  return StatLine{text->substr(open + 1, close - open - 1), (*text)[close + 2]};
}

// The file name of the executable, or nothing when the link cannot be read.
std::optional<std::string> ExecutableName(int pid) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  // A program file replaced or removed while it runs keeps its name.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target.substr(target.rfind('/') + 1);
}

}  // namespace

std::optional<std::string> ProcessCaption(int pid) {
  auto stat = ReadStat(pid);
  // Z: ended, not yet collected by its parent; X: being removed.
  if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
  if (auto name = ExecutableName(pid)) return name;
  return stat->name;
}

std::vector<ProcessEntry> ProcessList() {
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) Raise(kErrInvalidCall, "", std::string("/proc: ") + std::strerror(errno));
  std::vector<int> ids;
  while (dirent* entry = ::readdir(proc.get())) {
    const char* name = entry->d_name;
    if (*name == '\0' ||
        !std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    ids.push_back(std::atoi(name));
  }
  std::sort(ids.begin(), ids.end());
  std::vector<ProcessEntry> processes;
  processes.reserve(ids.size());
  for (int pid : ids) {
    if (auto caption = ProcessCaption(pid)) processes.push_back({pid, std::move(*caption)});
  }
  return processes;
}

}  // namespace varnel::platform
