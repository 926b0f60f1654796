#include "borkel_cti_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/process/create_process.h"
#include "support/temp_dir.h"

namespace varnel::testing {
namespace fs = std::filesystem;
namespace {

std::string ExeLink(pid_t pid) {
  std::error_code ec;
  fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  // Empty when /proc gives no link, for example when the process is gone.
  return ec ? std::string() : target.string();
}

std::vector<pid_t> NotedIds(const fs::path& folder) {
  std::vector<pid_t> ids;
  std::istringstream in(ReadFileBytes(folder / "BorkelCTI.started"));
  // Reads whitespace-separated ids and stops at the first token that is not a number.
  for (pid_t pid; in >> pid;) ids.push_back(pid);
  return ids;
}

}  // namespace

BorkelCtiStandIns::BorkelCtiStandIns() {
  fs::path lock = fs::temp_directory_path() / "varnel-borkelcti-tests.lock";
  lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
    throw std::runtime_error("cannot take " + lock.string());
  }
}

BorkelCtiStandIns::~BorkelCtiStandIns() {
  children_.clear();
  // Stand-ins that are not our children: ended only through a handle taken
  // while the id still names a program file of the watched folder.
  for (const fs::path& folder : watched_) {
    for (pid_t pid : NotedIds(folder)) {
      platform::ProcessHandle handle = platform::OpenProcess(pid);
      // The trailing "/" keeps a sibling folder with the same prefix from matching. An id reused
      // by another program is left alone.
      if (handle && ExeLink(pid).starts_with(folder.string() + "/")) {
        platform::TerminateProcess(handle.get(), 0);
      }
    }
  }
  ::close(lock_);
}

fs::path BorkelCtiStandIns::Program(int version) {
  return fs::path(VARNEL_BIN_DIR) / ("borkel_cti_stand_in_" + std::to_string(version));
}

std::string BorkelCtiStandIns::VersionText(int version) {
  // Version 1 gives "3.1.17", version 2 gives "3.2.27".
  return "3." + std::to_string(version) + "." + std::to_string(version) + "7";
}

pid_t BorkelCtiStandIns::Start(const fs::path& program) {
  children_.push_back(std::make_unique<ChildProcess>(program));
  return children_.back()->pid();
}

ChildProcess& BorkelCtiStandIns::Child(pid_t pid) {
  for (auto& child : children_) {
    if (child->pid() == pid) return *child;
  }
  throw std::logic_error("not a child of this test");
}

bool BorkelCtiStandIns::Ended(pid_t pid) { return Child(pid).WaitEnded(std::chrono::seconds(5)); }

bool BorkelCtiStandIns::Running(pid_t pid) {
  // A zero wait only looks; it does not block.
  return !Child(pid).WaitEnded(std::chrono::milliseconds(0));
}

void BorkelCtiStandIns::Watch(const fs::path& folder) {
  if (std::find(watched_.begin(), watched_.end(), folder) == watched_.end()) {
    watched_.push_back(folder);
  }
}

std::vector<pid_t> BorkelCtiStandIns::StartedIn(const fs::path& folder, std::size_t count) {
  Watch(folder);
  std::vector<pid_t> ids = NotedIds(folder);
  // At most 1000 polls of 10 ms, so about 10 s before fewer ids are returned.
  for (int i = 0; i < 1000 && ids.size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ids = NotedIds(folder);
  }
  return ids;
}

bool BorkelCtiStandIns::Runs(pid_t pid, const fs::path& path) {
  // Exact string match of the /proc exe link against the path.
  return ExeLink(pid) == path.string();
}

}  // namespace varnel::testing
