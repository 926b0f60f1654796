#include "window/startup_wait.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "window/frm_main.h"
#include "window/skip_taskbar.h"

namespace {

constexpr int kShowAfterMilliseconds = 1000;

}  // namespace

StartupWait::StartupWait()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Message(new QLabel(QStringLiteral("起動しています"), this)) {
  setWindowTitle(QStringLiteral("自動釣銭機元金解除"));
  // Tells it apart from the main window of the same title.
  setWindowRole(QStringLiteral("startup-wait"));
  // It neither takes the focus from the operator's work nor ends the program.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  setFixedSize(TwipsToPixels(4500, dpi), TwipsToPixels(900, dpi));
  Message->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Message);
}

QString StartupWait::Text(const varnel::StartupProgress& progress) {
  switch (progress.step) {
    case varnel::StartupStep::kInStoreConnect:
      return QStringLiteral("店舗サーバに接続しています (%1/%2)")
          .arg(progress.attempt)
          .arg(progress.attempts);
  }
  return QStringLiteral("起動しています");
}

void StartupWait::ShowCentred() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  SetSkipTaskbar(this);
  show();
}

void StartupWait::Run(const std::function<void()>& startup) {
  QEventLoop loop;
  QTimer later;
  later.setSingleShot(true);
  // A coarse timer may fire up to 5% early.
  later.setTimerType(Qt::PreciseTimer);
  connect(&later, &QTimer::timeout, this, &StartupWait::ShowCentred);
  later.start(kShowAfterMilliseconds);
  // Reports come on the start-up's thread; the label changes on this one.
  varnel::SetStartupProgressHook([this](const varnel::StartupProgress& progress) {
    QMetaObject::invokeMethod(
        this, [this, progress] { Message->setText(Text(progress)); }, Qt::QueuedConnection);
  });
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      startup();
    } catch (...) {
      error = std::current_exception();
    }
    // Posted after the last report, so every report is shown before the end.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  varnel::SetStartupProgressHook(nullptr);
  if (error) std::rethrow_exception(error);
}
