// The release tool's one window: two buttons, two labels, nothing else.
#pragma once

#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;

class frmMain : public QWidget {
 public:
  frmMain();

  // The load event: refuses a second instance (false: the program must end),
  // logs when no instance lock could be taken, then runs the start-up. Runs
  // before the window is first shown.
  bool Form_Load();

  // Shows the window in the centre of its screen.
  void ShowCentred();

  QPushButton* cmd_Kelvar;
  QPushButton* Command1;
  QLabel* Label1;
  QLabel* Label10;

 private:
  void cmd_Kelvar_Click();
  void Command1_Click();
  void DisableButtons();
};

// The refusal of a second instance, built apart so that it can be examined.
QMessageBox* MakeAlreadyRunningBox();

// Twips to pixels for a screen of the given logical resolution.
int TwipsToPixels(int twips, double dpi);
