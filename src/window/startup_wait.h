// The small window the operator sees while the start-up takes long (an
// in-store server that does not answer holds it for minutes): what it waits
// for and the attempt. The start-up blocks, so it runs on a thread of its
// own while this window's thread keeps drawing.
#pragma once

#include <QWidget>
#include <functional>

#include "common/startup/startup_progress.h"

class QLabel;

class StartupWait : public QWidget {
 public:
  StartupWait();

  // Runs `startup` on a thread of its own and returns once it has returned;
  // meanwhile this thread's events run. When it has not returned within a
  // second, the window shows, and stays until it is deleted.
  void Run(const std::function<void()>& startup);

  // The text shown for a report of the start-up.
  static QString Text(const varnel::StartupProgress& progress);

  QLabel* Message;

 private:
  void ShowCentred();
};
