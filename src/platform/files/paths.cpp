/*
 * Maps Windows-style paths onto the local file system and works out where the program runs from.
 * MapPath turns a drive letter into a folder under DriveRoot and matches each component
 * case-insensitively against the entries that exist. ProgramFolder, ProgramFile and ExeName start
 * from the executable found through /proc/self/exe, unless an override or an environment variable
 * says otherwise. The overrides are process-wide statics read on every call, so setting one
 * changes the answer of every later call.
 */
#include "platform/files/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/text/ascii_text.h"

namespace varnel::platform {
namespace fs = std::filesystem;
namespace {

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

std::string& NameOverride() {
  static std::string name;
  return name;
}

// The running executable does not change under the process: read it once.
const fs::path& SelfExe() {
  static const fs::path exe = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the path is empty, which RunningInstalled treats as not
    // installed and ExeName turns into an empty name.
    return ec ? fs::path() : p;
  }();
  return exe;
}

// Finds an entry of dir whose name equals name without regard to ASCII case.
// An exact match wins; otherwise the first case-insensitive match in name order.
std::string ResolveComponent(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // The exact name is tried first with a single exists call, so the folder is listed only on a
  // miss. A missing or unreadable dir ends the listing with no match.
  if (name == "." || name == ".." || fs::exists(dir / name, ec)) return name;
  std::string best;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string candidate = entry.path().filename().string();
    // Several case variants, such as "Data" and "DATA", are settled by taking the smallest in byte
    // order, so the choice does not depend on listing order.
    if (EqualsNoCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  // With no match the name is kept as given, so a path to a file not yet made still maps.
  return best.empty() ? name : best;
}

// Where the build installs programs, and their writable state folder.
#ifndef VARNEL_INSTALLED_BINDIR
#define VARNEL_INSTALLED_BINDIR ""
#endif
#ifndef VARNEL_STATE_DIR
#define VARNEL_STATE_DIR ""
#endif

// The installed layout's program folder, under the drive root.
constexpr char kInstalledProgramFolder[] = "c:\\front\\Brontal";

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

bool RunningInstalled() {
  // Decided once per process by comparing the executable's folder with the install bindir after
  // resolving symlinks.
  static const bool installed = [] {
    const fs::path bindir = VARNEL_INSTALLED_BINDIR;
    if (bindir.empty() || SelfExe().empty()) return false;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(bindir, ec);
    return !ec && SelfExe().parent_path() == real;
  }();
  return installed;
}

std::string DriveRoot() {
  // The order is the environment variable, then the installed state folder, then XDG_DATA_HOME,
  // then HOME, with /tmp when HOME is unset or empty.
  if (const char* root = NonEmptyEnv("VARNEL_DRIVE_ROOT")) return root;
  if (RunningInstalled()) return std::string(VARNEL_STATE_DIR) + "/drives";
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return std::string(data) + "/varnel/drives";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/varnel/drives";
}

std::string MapPath(std::string_view path) {
  fs::path result;
  std::string_view rest = path;
  if (IsDrivePath(path)) {
    // OR-ing with 0x20 lower-cases an ASCII letter, so "C:" and "c:" both map to folder c.
    char drive = static_cast<char>(path[0] | 0x20);
    result = fs::path(DriveRoot()) / std::string(1, drive);
    rest = path.substr(2);
  } else if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
    result = "/";
  } else {
    result = ".";
  }
  std::string component;
  auto flush = [&] {
    if (!component.empty()) {
      result /= ResolveComponent(result, component);
      component.clear();
    }
  };
  for (char c : rest) {
    // Both separators split components. Runs of separators give empty components, which flush
    // skips, so "a\\\\b" maps as "a/b".
    if (c == '/' || c == '\\') {
      flush();
    } else {
      component.push_back(c);
    }
  }
  flush();
  std::string out = result.string();
  // Drops the "./" prefix that a relative path gains, so "x\\y" maps to "x/y".
  if (out.rfind("./", 0) == 0) out.erase(0, 2);
  return out;
}

std::string ProgramFolder() {
  if (!FolderOverride().empty()) return FolderOverride();
  if (const char* folder = NonEmptyEnv("VARNEL_PROGRAM_FOLDER")) return folder;
  // When installed, the program folder is a fixed Windows path, mapped like any other.
  if (RunningInstalled()) return MapPath(kInstalledProgramFolder);
  return SelfExe().parent_path().string();
}

std::string ProgramFile() {
  const std::string folder = ProgramFolder();
  // When the folder comes from the environment or the install layout and differs from the
  // executable's own folder, the real executable path is returned instead of a name inside that
  // folder.
  if (FolderOverride().empty() && NameOverride().empty() &&
      folder != SelfExe().parent_path().string()) {
    return ExecutablePath();
  }
  return folder + "/" + ExeName();
}

std::string ExeName() {
  if (!NameOverride().empty()) return NameOverride();
  return SelfExe().stem().string();
}

void OverrideProgramFolder(std::string folder) { FolderOverride() = std::move(folder); }

void OverrideExeName(std::string name) { NameOverride() = std::move(name); }

// Only the two-character prefix is checked, so "c:" alone and "c:foo" also count.
bool IsDrivePath(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::string ExecutablePath() { return SelfExe().string(); }

}  // namespace varnel::platform
