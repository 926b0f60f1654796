// The toolkit's floor for Kelvar's start: a bare Qt dialog with what Kelvar's
// window shows (the same title, two buttons, two labels in the same fonts and
// places) and nothing else: no settings, no database, no lock. Its first
// button ends the program at once, as Kelvar's buttons do.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

namespace {

QFont LabelFont(bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic")});
  font.setPointSize(12);
  font.setBold(bold);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("自動釣銭機元金解除"));
  dialog.setFixedSize(217, 106);  // Kelvar's client area at 96 dpi
  auto* run = new QPushButton(QStringLiteral("実行"), &dialog);
  auto* exit = new QPushButton(QStringLiteral("終了"), &dialog);
  auto* date = new QLabel(QStringLiteral("2014/08/22版"), &dialog);
  auto* name = new QLabel(QStringLiteral("-----Varnel System-----"), &dialog);
  run->setGeometry(10, 12, 93, 31);
  exit->setGeometry(110, 12, 93, 31);
  date->setGeometry(6, 50, 201, 23);
  name->setGeometry(6, 76, 201, 23);
  date->setFont(LabelFont(false));
  name->setFont(LabelFont(true));
  QObject::connect(run, &QPushButton::clicked, [] { std::_Exit(0); });
  QObject::connect(exit, &QPushButton::clicked, [] { std::_Exit(0); });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dialog.move(screen->availableGeometry().center() - QPoint(108, 53));
  }
  dialog.show();
  return app.exec();
}
