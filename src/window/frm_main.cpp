#include "window/frm_main.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/log/log.h"
#include "common/startup/init.h"
#include "platform/process/single_instance.h"
#include "platform/windows/message_pump.h"
#include "release/release_treat.h"
#include "window/interval_timer.h"
#include "window/skip_taskbar.h"
#include "window/startup_wait.h"

namespace {

// The font the shops' Windows had; where it is missing, an installed Japanese
// face takes its place.
QFont LabelFont(bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic")});
  font.setPointSize(12);
  font.setBold(bold);
  return font;
}

// The process ends here and now: no close or unload handling, connections
// left as they are.
[[noreturn]] void EndProgram() { std::_Exit(0); }

}  // namespace

int TwipsToPixels(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

frmMain::frmMain()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      cmd_Kelvar(new QPushButton(QStringLiteral("実行"), this)),
      Command1(new QPushButton(QStringLiteral("終了"), this)),
      Label1(new QLabel(QStringLiteral("2014/08/22版"), this)),
      Label10(new QLabel(QStringLiteral("-----Varnel System-----"), this)),
      dial_timer_(new IntervalTimer(this)) {
  setWindowTitle(QStringLiteral("自動釣銭機元金解除"));
  // Closed from outside (it has no close box), it ends the program like a
  // form without an unload handler.
  setAttribute(Qt::WA_QuitOnClose, true);

  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  auto place = [dpi](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left, dpi), TwipsToPixels(top, dpi), TwipsToPixels(width, dpi),
                   TwipsToPixels(height, dpi));
  };
  setFixedSize(TwipsToPixels(3255, dpi), TwipsToPixels(1590, dpi));
  place(cmd_Kelvar, 150, 180, 1395, 465);
  place(Command1, 1650, 180, 1395, 465);
  place(Label1, 90, 750, 3015, 345);
  place(Label10, 90, 1140, 3015, 345);

  // As on Windows, the focused button takes Enter (and Space); neither is
  // the default button that would take Enter with the focus elsewhere.
  for (QPushButton* b : {cmd_Kelvar, Command1}) {
    b->setAutoDefault(true);
    b->setDefault(false);
  }
  Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label1->setFont(LabelFont(false));
  Label10->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label10->setFont(LabelFont(true));
  for (QLabel* l : {Label1, Label10}) {
    l->setAutoFillBackground(false);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  setTabOrder(cmd_Kelvar, Command1);
  cmd_Kelvar->setFocus();

  connect(cmd_Kelvar, &QPushButton::clicked, this, &frmMain::cmd_Kelvar_Click);
  connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
  dial_timer_->setObjectName(QStringLiteral("DialTimer"));
  connect(dial_timer_, &QTimer::timeout, this, &frmMain::DialTimer_Timer);

  // Long waits of the common module let the window's pending events run;
  // on another thread (the start-up's) there are none to run.
  varnel::platform::SetMessagePump([] {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QCoreApplication::processEvents();
    }
  });
}

frmMain::~frmMain() = default;

QMessageBox* MakeAlreadyRunningBox() {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kelvar"),
                              QStringLiteral("既に起動中です。"), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

bool frmMain::Form_Load() {
  if (varnel::platform::PrevInstance()) {
    MakeAlreadyRunningBox()->exec();
    return false;
  }
  if (std::string problem = varnel::platform::InstanceLockProblem(); !problem.empty()) {
    varnel::LogError("Form_Load", problem);
  }
  startup_wait_ = std::make_unique<StartupWait>();
  startup_wait_->Run([] { varnel::Init(); });
  return true;
}

void frmMain::ShowCentred() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  SetSkipTaskbar(this);
  show();
  cmd_Kelvar->setFocus();
  startup_wait_.reset();
}

void frmMain::DisableButtons() {
  Command1->setEnabled(false);
  cmd_Kelvar->setEnabled(false);
}

void frmMain::cmd_Kelvar_Click() {
  DisableButtons();
  varnel::CollectMain();
  EndProgram();
}

void frmMain::Command1_Click() {
  DisableButtons();
  EndProgram();
}

varnel::TimerControl* frmMain::DialTimer() { return dial_timer_; }

void frmMain::DialTimer_Timer() {
  // Errors never leave an event handler.
  try {
    varnel::DialTimerTick();
  } catch (...) {
  }
}
