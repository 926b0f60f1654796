// The archiver's output read by an independent reader: whatever a file holds,
// lhasa extracts from our archive exactly the bytes we put in.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/lzh/unlha32.h"

// Handed to posix_spawnp, so lhasa runs with this process's environment.
extern char** environ;

namespace {

void Check(bool property) {
  if (!property) std::abort();
}

const std::string& Folder() {
  // Made once on first use and shared by every input; mkdtemp writes the real name over the X's in
  // place.
  static const std::string folder = [] {
    std::string pattern = "/tmp/varnel-fuzz-lzh-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  return folder;
}

// What "lhasa pq" prints: the members' bytes, nothing else.
std::string Printed(const std::string& archive) {
  int out[2];
  // O_CLOEXEC keeps these ends out of the child, and the dup2 below gives it a fresh stdout.
  Check(pipe2(out, O_CLOEXEC) == 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // stderr goes to /dev/null, so the pipe carries only the members' bytes.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string command = "lhasa", mode = "pq", path = archive;
  char* argv[] = {command.data(), mode.data(), path.data(), nullptr};
  pid_t pid = -1;
  Check(posix_spawnp(&pid, "lhasa", &actions, nullptr, argv, environ) == 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before reading, or read never sees end of file.
  close(out[1]);
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A failed or abnormal lhasa exit aborts, just as a content mismatch does.
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string member = Folder() + "/member.bin";
  const std::string archive = Folder() + "/archive.lzh";
  std::ofstream(member, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Removed first, so the archive holds only this input's member and not the last one's.
  unlink(archive.c_str());
  Check(varnel::platform::Unlha(0, "a -n " + archive + " " + member, nullptr, 0) == 0);
  // An empty input must come back as empty output.
  Check(Printed(archive) == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
