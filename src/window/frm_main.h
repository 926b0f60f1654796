// The release tool's one window: two buttons, two labels, nothing else.
#pragma once

#include <QWidget>
#include <memory>

#include "common/store/dial_set.h"

class IntervalTimer;
class QLabel;
class QMessageBox;
class QPushButton;
class StartupWait;

class frmMain : public QWidget, public varnel::DialWindow {
 public:
  frmMain();
  ~frmMain() override;

  // The load event: refuses a second instance (false: the program must end),
  // logs when no instance lock could be taken, then runs the start-up. Runs
  // before the window is first shown. A start-up that takes longer than a
  // second shows a wait window meanwhile.
  bool Form_Load();

  // Shows the window in the centre of its screen; the wait window goes.
  void ShowCentred();

  QPushButton* cmd_Kelvar;
  QPushButton* Command1;
  QLabel* Label1;
  QLabel* Label10;

  // The one-second timer that DialSet runs while it waits for the dial-up
  // line; each tick raises DialCount.
  varnel::TimerControl* DialTimer() override;

 private:
  void cmd_Kelvar_Click();
  void Command1_Click();
  void DialTimer_Timer();
  void DisableButtons();

  IntervalTimer* dial_timer_;
  std::unique_ptr<StartupWait> startup_wait_;
};

// The refusal of a second instance, built apart so that it can be examined.
QMessageBox* MakeAlreadyRunningBox();

// Twips to pixels for a screen of the given logical resolution.
int TwipsToPixels(int twips, double dpi);
