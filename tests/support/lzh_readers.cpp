/*
 * Runs the lhasa and 7z command-line tools on an archive and turns what they print and extract
 * into a ReaderView, which is then checked against the expected members. Run starts each command
 * with TZ=UTC and LC_ALL=C, writes stdout and stderr together into a scratch file, and returns the
 * exit code with that text. Lines, LhasaListing and SevenZipProperties parse the printed listings.
 * ReadWith lists, tests and extracts into a fresh TempDir, and Extracted reads the files back in
 * listing order. ExpectReadersSee converts each expected UTF-8 name to the ANSI code page, masked
 * the way lhasa lists it, and compares listing, order and bytes for each reader.
 */
#include "support/lzh_readers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/text/ansi_codepage.h"
#include "support/temp_dir.h"

// The parent's environment, copied into the child's with TZ and LC_ALL replaced.
extern char** environ;

namespace varnel::testing {
namespace fs = std::filesystem;
namespace {

// exit_code is 128 plus the signal number when a signal ended the command; output holds stdout and
// stderr as printed.
struct CommandResult {
  int exit_code = -1;
  std::string output;
};

// Runs a command in `folder` with UTC as the time zone; stdout and stderr
// together.
CommandResult Run(const std::vector<std::string>& argv, const fs::path& folder) {
  // The log sits in its own scratch folder, so it never mixes with files a command extracts into
  // `folder`, and it is removed when Run returns.
  TempDir scratch;
  const fs::path log = scratch / "output";
  std::vector<char*> args;
  // posix_spawnp takes char* arrays; the strings in argv outlive the spawn, so their buffers are
  // pointed at directly.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Inherited TZ and LC_ALL entries are dropped below, so the forced values are the only ones the
  // child sees.
  std::vector<std::string> env_texts{"TZ=UTC", "LC_ALL=C"};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "LC_ALL=", 7) != 0) {
      env_texts.emplace_back(*e);
    }
  }
  std::vector<char*> env;
  for (auto& e : env_texts) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin reads from /dev/null, so a tool that prompts gets end-of-input instead of waiting on the
  // test's own input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT, 0644);
  // This comes after the open of stdout, so stderr duplicates the log descriptor and both streams
  // land in one file in printed order.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The child changes into `folder` before it runs, so anything a tool writes to its current
  // folder lands there.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno, hence strerror(rc).
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  int status = 0;
  ::waitpid(pid, &status, 0);
  CommandResult result;
  // A command killed by signal 9 reports 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadFileBytes(log);
  return result;
}

// Splits on '\n'; a last line without a newline is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Strips a trailing '\r', so CRLF output parses like LF output.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// lhasa's listing: the name column starts where the last dash group of the
// ruler under the heading starts; members lie between the two rulers.
std::vector<std::string> LhasaListing(const std::string& output) {
  std::vector<std::string> names;
  std::size_t column = std::string::npos;
  bool inside = false;
  for (const std::string& line : Lines(output)) {
    // A line starting with ten dashes is a ruler: the first opens the member section and the
    // second ends the scan.
    if (line.rfind("----------", 0) == 0) {
      if (inside) break;
      inside = true;
      // The name column starts after the ruler's last space: "---- -----" gives column 5.
      column = line.rfind(' ') + 1;
      continue;
    }
    // Lines no longer than the column carry no name and are skipped.
    if (inside && line.size() > column) names.push_back(line.substr(column));
  }
  return names;
}

// Every file below `folder` in the order of `listed`, then any other.
std::vector<ReadMember> Extracted(const fs::path& folder, const std::vector<std::string>& listed) {
  // Keyed by path relative to `folder`; the map keeps the unlisted files in sorted order for the
  // final loop.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
    }
  }
  std::vector<ReadMember> members;
  for (const std::string& name : listed) {
    auto it = files.find(name);
    // A listed name with no extracted file is skipped, so the result can be shorter than `listed`.
    if (it == files.end()) continue;
    members.push_back({it->first, it->second});
    // Erasing the match means a file is taken once, even if its name is listed twice.
    files.erase(it);
  }
  for (auto& [name, bytes] : files) members.push_back({name, bytes});
  return members;
}

}  // namespace

// Any reader other than kLhasa is named "7z".
const char* ReaderName(LzhReader reader) { return reader == LzhReader::kLhasa ? "lhasa" : "7z"; }

std::string LhasaListedName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return shown;
}

std::vector<std::vector<std::pair<std::string, std::string>>> SevenZipProperties(
    const fs::path& archive) {
  // -slt prints each property as a "Key = value" line.
  CommandResult r = Run({"7z", "l", "-slt", fs::absolute(archive).string()}, fs::current_path());
  std::vector<std::vector<std::pair<std::string, std::string>>> members;
  bool inside = false;
  for (const std::string& line : Lines(r.output)) {
    // Lines before the first ten-dash line are skipped.
    if (line.rfind("----------", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty()) continue;
    std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // A "Path" key opens a new member, so each member's properties begin with its path; ReadWith
    // relies on that when it takes the first one.
    if (key == "Path") members.emplace_back();
    // Keys seen before any Path are dropped; "Method = lh5" is stored as ("Method", "lh5").
    if (!members.empty()) members.back().emplace_back(key, line.substr(eq + 3));
  }
  return members;
}

ReaderView ReadWith(LzhReader reader, const fs::path& archive) {
  // Made absolute because every command runs inside the scratch folder.
  const std::string path = fs::absolute(archive).string();
  TempDir out;
  ReaderView view;
  if (reader == LzhReader::kLhasa) {
    CommandResult list = Run({"lhasa", "l", path}, out.path());
    CommandResult test = Run({"lhasa", "tq", path}, out.path());
    CommandResult extract = Run({"lhasa", "xqf", path}, out.path());
    // The archive counts as tested only when listing, testing and extraction all exit 0.
    view.tested = test.exit_code == 0 && extract.exit_code == 0 && list.exit_code == 0;
    view.listed = LhasaListing(list.output);
    view.output = list.output + test.output + extract.output;
    // lhasa's listing masks names; extraction keeps their bytes.
    std::vector<ReadMember> members = Extracted(out.path(), {});
    // Each listed name takes the first extracted file whose masked name matches it, so the members
    // follow lhasa's listing order.
    for (const std::string& shown : view.listed) {
      auto it = std::find_if(members.begin(), members.end(),
                             [&](const ReadMember& m) { return LhasaListedName(m.name) == shown; });
      if (it != members.end()) {
        view.members.push_back(*it);
        members.erase(it);
      }
    }
    // Extracted files that matched no listed name follow, in sorted path order.
    for (auto& m : members) view.members.push_back(m);
  } else {
    CommandResult test = Run({"7z", "t", path}, out.path());
    // -o takes its folder with no space between; -y answers any prompt with yes.
    CommandResult extract = Run({"7z", "x", "-y", "-o" + (out / "x").string(), path}, out.path());
    // The listing comes from SevenZipProperties, which runs separately, so only test and
    // extraction decide `tested`.
    view.tested = test.exit_code == 0 && extract.exit_code == 0;
    for (const auto& props : SevenZipProperties(archive)) {
      // The first property of each member is its Path.
      if (!props.empty()) view.listed.push_back(props.front().second);
    }
    view.output = test.output + extract.output;
    // Without the x folder nothing was extracted, and members stays empty.
    if (fs::exists(out / "x")) view.members = Extracted(out / "x", view.listed);
  }
  return view;
}

void ExpectReadersSee(const fs::path& archive, const Members& expected,
                      std::vector<LzhReader> readers) {
  for (LzhReader reader : readers) {
    // Labels each failure below with the reader's name.
    SCOPED_TRACE(ReaderName(reader));
    ReaderView view = ReadWith(reader, archive);
    EXPECT_TRUE(view.tested) << view.output;
    std::vector<std::string> listed;
    for (const auto& [name, bytes] : expected) {
      // Expected names are UTF-8; the archive holds ANSI code page bytes.
      std::string ansi = platform::ToAnsi(name);
      listed.push_back(reader == LzhReader::kLhasa ? LhasaListedName(ansi) : ansi);
    }
    EXPECT_EQ(view.listed, listed);
    // Guards the indexing below: on a mismatch ASSERT_EQ returns from the whole function.
    ASSERT_EQ(view.members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(view.members[i].name, platform::ToAnsi(expected[i].first));
      // Compared with == so a mismatch prints the sizes instead of both contents.
      EXPECT_TRUE(view.members[i].bytes == expected[i].second)
          << expected[i].first << ": " << view.members[i].bytes.size() << " bytes read, "
          << expected[i].second.size() << " expected";
    }
  }
}

}  // namespace varnel::testing
