// How far a long operation is, for a program that shows it (the operator
// command on a terminal). Reports go to the hook the program installs; without
// one they do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace varnel {

enum class ProgressStep {
  kWaiting,    // another run holds the operation's lock; `item` names the lock
  kRows,       // `done` of `total` rows handled
  kArchiving,  // `item` (a file of `total` bytes) is about to be archived
  kArchived,   // `item` is in the archive: `done` = `total` bytes
  kSending,    // `item` (a remote name; the local file has `total` bytes) is being sent:
               // `done` bytes so far, 0 at the start
  kSent,       // `item` was sent: `done` = `total` bytes
  kReceiving,  // `item` (a remote name) is being received: `done` of `total` bytes, 0 at
               // the start (`total` -1 until the server has said)
  kReceived,   // `item` was received: `done` = `total` bytes
};

struct Progress {
  ProgressStep step;
  std::string_view operation;  // the procedure reporting ("KokyakuEdit")
  std::string_view item;
  std::int64_t done = 0;
  std::int64_t total = 0;  // -1: not known (a file that cannot be read)
};

void SetProgressHook(std::function<void(const Progress&)> hook);
void ReportProgress(const Progress& progress);
// Whether a hook is installed: work done only to be reported can be left out.
bool ProgressShown();

}  // namespace varnel
