// Kelvar: the float release tool. Its one window is its only entry point.
#include <QApplication>

#include "window/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  frmMain form;
  if (!form.Form_Load()) return 0;
  form.ShowCentred();
  return app.exec();
}
